// Camera operation scripts: lists of 24-bit words (a 16-bit argument over an 8-bit
// opcode) that the DSP stores and runs. The four scripts the station builds from the
// current camera's records (clear, shutter, exposure, readout), their loading, and the
// listing of the script the DSP holds.
#pragma once

#include <cstdint>

namespace camera {

enum Opcode : uint8_t {
  OP_TERMINATE,
  OP_DO_LOOP,
  OP_END_DO,
  OP_CLEAR_UNTIL_TRIG,
  OP_EXPOSE_SCALE,
  OP_EXPOSE,
  OP_OPEN_SHUTTER,
  OP_CLOSE_SHUTTER,
  OP_SELECT_I_S,
  OP_SELECT_S,
  OP_PARALLEL_DIS,
  OP_PARALLEL_BIN,
  OP_SERIAL_DIS,
  OP_SET_SER_BIN,
  OP_SERIAL_CONV,
  OP_SET_GAIN,
  OP_PREAMP_ON,
  OP_PREAMP_OFF,
  OP_WAIT_FOR_0,
  OP_WAIT_FOR_1,
  OP_EXPOSE_UNTIL_TRIG,
  OP_DIAGNOSTIC_1,
  OP_EXPOSE_WHILE_TRIG,
  OP_FLASH,
  kOpcodeCount
};

struct ScriptWord {
  uint8_t opcode;
  uint16_t argument;
  bool operator==(const ScriptWord&) const = default;
};

// A built script, OP_TERMINATE included.
class Script {
 public:
  static constexpr int kCapacity = 16;
  void add(Opcode opcode, uint16_t argument = 0);
  const ScriptWord* begin() const { return words_; }
  const ScriptWord* end() const { return words_ + count_; }
  int size() const { return count_; }

 private:
  ScriptWord words_[kCapacity] = {};
  int count_ = 0;
};

// Over 10 s: more than 10000 ms, more than 10 s, or any number of minutes.
bool exposure_is_long(uint16_t exp_scale, uint32_t exposure);
// OP_PARALLEL_DIS argument of n full-CCD clears: ((2 n) mod 256) * 256.
uint16_t line_clear_count(int16_t n);

// n clears with the installed CCD's own pre-scan and overscan.
Script clear_script(int16_t n);
Script shutter_script(bool open);
// The current camera's exposure of t units of exp_scale.
Script exposure_script(uint16_t t);
// The current camera's readout of its region.
Script readout_script();

// Host command 28, then the words; stops at the first word the DSP does not take.
void load_script(const Script& script);

// Lists the script that the current camera's DSP holds (command unload).
void list_script();

}  // namespace camera
