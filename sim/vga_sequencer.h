// The VGA sequencer's index and data ports with its five registers. Of their effects only
// the screen-off bit of the clocking mode register reaches the picture here: the model's
// video memory is always packed pixels, whatever map mask and memory mode say.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ports.h"

namespace sim {

class VgaSequencer : public platform::PortDevice {
 public:
  // Register offsets (on the PC at 3C4h and 3C5h; a 16-bit write to the index port
  // writes the index, then the data).
  static constexpr uint16_t kIndex = 0;
  static constexpr uint16_t kData = 1;
  static constexpr uint16_t kPorts = 2;
  static constexpr uint8_t kScreenOff = 0x20;  // clocking mode (register 1) bit 5

  VgaSequencer() { power_on_reset(); }
  void power_on_reset();

  uint8_t read8(uint16_t offset) override;
  void write8(uint16_t offset, uint8_t value) override;

  // What the video BIOS writes at a mode set (the screen is on afterwards).
  void load_mode(bool graphics);
  bool screen_off() const { return state_.clocking_mode & kScreenOff; }
  uint8_t clocking_mode() const { return state_.clocking_mode; }

  // Called whenever the screen may have been blanked or unblanked.
  std::function<void()> on_change;

 private:
  uint8_t* selected();

  struct State {
    uint8_t index;          // register that the data port reaches (3 bits decoded)
    uint8_t reset;          // 0: synchronous and asynchronous reset bits
    uint8_t clocking_mode;  // 1: dot clock, shift load, bit 5 screen off
    uint8_t map_mask;       // 2: planes written
    uint8_t character_map;  // 3: text fonts
    uint8_t memory_mode;    // 4: chain 4, odd/even, extended memory
  } state_;
};

}  // namespace sim
