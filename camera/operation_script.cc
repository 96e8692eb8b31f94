// Script building, loading and listing.
#include "camera/operation_script.h"

#include <algorithm>
#include <iterator>

#include "camera/at200.h"
#include "camera/camera_commands.h"
#include "camera/cameras.h"
#include "camera/ccd_table.h"
#include "interp/report.h"

namespace camera {

namespace {

// How the listing names each opcode: "NAME\n", or "NAME (argument)\n".
struct OpcodeListing {
  const char* name;
  bool shows_argument;
};
// Indexed by opcode, so the rows must stay in the order of the Opcode enum.
constexpr OpcodeListing kListing[] = {
    {"OP_TERMINATE", false},
    {"OP_DO_LOOP", true},
    {"OP_END_DO", false},
    {"OP_CLEAR_UNTIL_TRIG", false},
    {"OP_EXPOSE_SCALE", true},
    {"OP_EXPOSE", true},
    {"OP_OPEN_SHUTTER", false},
    {"OP_CLOSE_SHUTTER", false},
    {"OP_SELECT_I_S", false},
    {"OP_SELECT_S", false},
    {"OP_PARALLEL_DIS", true},
    {"OP_PARALLEL_BIN", true},
    {"OP_SERIAL_DIS", true},
    {"OP_SET_SER_BIN", true},
    {"OP_SERIAL_CONV", true},
    {"OP_SET_GAIN", true},
    {"OP_PREAMP_ON", false},
    {"OP_PREAMP_OFF", false},
    {"OP_WAIT_FOR_0", false},
    {"OP_WAIT_FOR_1", false},
    {"OP_EXPOSE_UNTIL_TRIG", false},
    {"OP_DIAGNOSTIC_1", true},
    {"OP_EXPOSE_WHILE_TRIG", false},
    {"OP_FLASH", true},
};
// Checks the number of rows but not their order; two swapped rows would still compile and list
// wrong names.
static_assert(std::size(kListing) == kOpcodeCount);

constexpr uint16_t kImagingPixels = 512;
constexpr uint16_t kImagingLines = 512;

uint16_t u16(int value) { return static_cast<uint16_t>(value); }

// Unsigned 16-bit quotient; a zero divisor (never set by a command) gives 0.
uint16_t quotient(int16_t a, int16_t b) { return b == 0 ? 0 : u16(a) / u16(b); }

// Pixels to shift to empty the serial register once: 20 + 20 + 512 = 552 for the TH 7895B.
uint16_t register_length(const CcdGeometry& ccd) {
  return u16(ccd.ser_prescan + ccd.ser_overscan + kImagingPixels);
}

// For 5 clears of the TH 7895B the arguments are 2560 and 552 * 5 = 2760. The serial product is
// kept to 16 bits.
void add_clears(Script& s, const CcdGeometry& ccd, int16_t n) {
  s.add(OP_PARALLEL_DIS, line_clear_count(n));
  s.add(OP_SERIAL_DIS, u16(register_length(ccd) * n));
}

// Bias (3) and dark current (5) keep the shutter closed, and so does a value outside the list,
// such as the default 'A'.
bool uses_shutter(uint8_t exp_type) {
  return exp_type == 1 || exp_type == 2 || exp_type == 4 || exp_type == 6;
}

constexpr uint8_t kBias = 3;

}  // namespace

// A word beyond the capacity is dropped without notice. The longest script built here, the
// readout, has 11 words, so 16 leaves room; check this when adding steps.
void Script::add(Opcode opcode, uint16_t argument) {
  if (count_ < kCapacity) words_[count_++] = ScriptWord{opcode, argument};
}

// The limits themselves are not long: 10000 ms and 10 s give false. A scale other than the three
// known ones also gives false.
bool exposure_is_long(uint16_t exp_scale, uint32_t exposure) {
  return (exp_scale == 1 && exposure > 10000) || (exp_scale == 1000 && exposure > 10) ||
         exp_scale == 60000;
}

// 5 clears give 10 << 8 = 2560; 128 clears wrap round to 0.
uint16_t line_clear_count(int16_t n) { return u16(((2 * n) & 0xFF) << 8); }

Script clear_script(int16_t n) {
  Script s;
  add_clears(s, ccd_table[kInstalledCcd], n);
  s.add(OP_TERMINATE);
  return s;
}

Script shutter_script(bool open) {
  Script s;
  s.add(open ? OP_OPEN_SHUTTER : OP_CLOSE_SHUTTER);
  s.add(OP_TERMINATE);
  return s;
}

Script exposure_script(uint16_t t) {
  const CAM_EXP& exp = *current.exp;
  const MISC& misc = *current.misc;
  const bool shutter = uses_shutter(misc.exp_type);
  Script s;
  s.add(OP_SET_GAIN, u16(exp.gain));
  // readout_script applies the same test to the stored exposure to switch the preamp on again, so
  // the two conditions must stay alike.
  if (exposure_is_long(misc.exp_scale, t)) s.add(OP_PREAMP_OFF);
  s.add(OP_EXPOSE_SCALE, misc.exp_scale);
  // The clears come before the shutter opens, so charge collected earlier is shifted out first.
  add_clears(s, current.sys->ccd, exp.clr_cnt);
  if (shutter) s.add(OP_OPEN_SHUTTER);
  // A bias frame has no exposure step at all, whatever time was given.
  if (misc.exp_type != kBias) s.add(OP_EXPOSE, t);
  if (shutter) s.add(OP_CLOSE_SHUTTER);
  s.add(OP_TERMINATE);
  return s;
}

Script readout_script() {
  const CAM_EXP& exp = *current.exp;
  const CcdGeometry& ccd = current.sys->ccd;
  Script s;
  if (exposure_is_long(current.misc->exp_scale, static_cast<uint32_t>(exp.exposure)))
    s.add(OP_PREAMP_ON);
  s.add(OP_SET_SER_BIN, u16(exp.sbin));
  // Lines outside the region are shifted away before the loop. With corg 0 and cols 512 none are
  // left, and the step is omitted.
  if (uint16_t lines = u16(kImagingLines - exp.corg - exp.cols); lines != 0)
    s.add(OP_PARALLEL_DIS, lines);
  // Empties the serial register once, so that what the shifts above left in it does not reach the
  // first line read.
  s.add(OP_SERIAL_DIS, register_length(ccd));
  // 512 with a bin of 2 gives 256 passes of the steps up to OP_END_DO.
  s.add(OP_DO_LOOP, quotient(exp.cols, exp.sbin));
  s.add(OP_PARALLEL_BIN, u16(exp.pbin));
  s.add(OP_SERIAL_DIS, u16(ccd.ser_prescan + exp.rorg));
  s.add(OP_SERIAL_CONV, quotient(exp.rows, exp.pbin));
  // Skips the rest of the line. This count, the skip before the conversion and exp.rows add up to
  // register_length, whatever rorg is, so each pass moves one full register.
  s.add(OP_SERIAL_DIS, u16(ccd.ser_overscan - exp.rorg - exp.rows + kImagingPixels));
  s.add(OP_END_DO);
  s.add(OP_TERMINATE);
  return s;
}

void load_script(const Script& script) {
  dsp_host_command(kHostLoadScript);
  for (const ScriptWord& w : script)
    if (!dsp_write_op(w.opcode, w.argument)) return;
}

void list_script() {
  // Reset and a silent DSP are ruled out before the send command, so each gets its own message
  // instead of a failed wait for a reply.
  if (dsp_held_in_reset()) {
    interp::report_msg(interp::kNormal, "DSP is in the reset state.\n");
    return;
  }
  if (!dsp_responding()) {
    interp::report_msg(interp::kError, "DSP is unresponsive.\n");
    return;
  }
  interp::report_msg(interp::kNormal,
                     "Photometrics AT200/M200 Camera Operation Script Listing.\n\n");
  dsp_host_command(kHostSendScript);
  if (!wait_dsp_reply()) {
    interp::report_msg(interp::kError, "No DSP Program Data Available.\n");
    return;
  }
  int indent = 3;
  // The listing ends when no further word is waiting, not at OP_TERMINATE.
  while (dsp_reply_waiting()) {
    uint32_t word = dsp_read_word();
    // The word 0x0A000A splits into argument 2560 and opcode 10, OP_PARALLEL_DIS.
    unsigned argument = word >> 8;
    unsigned opcode = word & 0xFF;
    // Lowered before printing, while OP_DO_LOOP raises it after printing, so both ends of a loop
    // line up and its body stands 4 spaces further in.
    if (opcode == OP_END_DO) indent -= 2;
    if (opcode < kOpcodeCount) {
      // Starts at 6 spaces and stops at 128. Surplus OP_END_DO words can take indent below zero,
      // and printf would treat a negative width as left-justified padding, so 0 is used instead.
      interp::report_msg(interp::kNormal, "%*s", indent <= 0 ? 0 : 2 * std::min(indent, 64), "");
      const OpcodeListing& op = kListing[opcode];
      if (op.shows_argument) {
        interp::report_msg(interp::kNormal, "%s (%u)\n", op.name, argument);
      } else {
        interp::report_msg(interp::kNormal, "%s\n", op.name);
      }
    } else {
      interp::report_msg(interp::kError, "*** INVALID OPERATION 0x%02X (0x%04X) ***\n", opcode,
                         argument);
    }
    if (opcode == OP_DO_LOOP) indent += 2;
  }
}

// Takes no arguments, so the position goes back unchanged.
Position cmd_unload(Position p) {
  list_script();
  return p;
}

}  // namespace camera
