// Sequencer register decoding.
#include "sim/vga_sequencer.h"

namespace sim {

namespace {

// Keeps an index that picks which of five registers the data port reaches, and tells the owner
// when a write or a mode load switches the screen off or on. Other register changes are stored
// without notice.
constexpr uint8_t kIndexBits = 0x07;

// Register values of the two modes the video BIOS sets.
struct SequencerMode {
  uint8_t reset, clocking_mode, map_mask, character_map, memory_mode;
};
constexpr SequencerMode kTextValues{0x03, 0x00, 0x03, 0x00, 0x02};
constexpr SequencerMode kGraphicsValues{0x03, 0x01, 0x0F, 0x00, 0x0E};

}  // namespace

void VgaSequencer::power_on_reset() {
  state_ = State{};
  // The zeroed state has the screen-off bit clear, so load_mode() calls no hook here.
  load_mode(false);
}

uint8_t* VgaSequencer::selected() {
  switch (state_.index) {
    case 0:
      return &state_.reset;
    case 1:
      return &state_.clocking_mode;
    case 2:
      return &state_.map_mask;
    case 3:
      return &state_.character_map;
    case 4:
      return &state_.memory_mode;
    default:
      return nullptr;  // 5..7: no register
  }
}

uint8_t VgaSequencer::read8(uint16_t offset) {
  if (offset == kIndex) return state_.index;
  uint8_t* reg = selected();
  return reg ? *reg : 0xFF;
}

void VgaSequencer::write8(uint16_t offset, uint8_t value) {
  if (offset == kIndex) {
    // The mask keeps the index in 0..7: writing 0x0A selects register 2.
    state_.index = value & kIndexBits;
    return;
  }
  uint8_t* reg = selected();
  if (!reg) return;
  bool was_off = screen_off();
  *reg = value;
  if (screen_off() != was_off && on_change) on_change();
}

void VgaSequencer::load_mode(bool graphics) {
  const SequencerMode& m = graphics ? kGraphicsValues : kTextValues;
  // Both mode tables leave the screen on, so only a screen that was off has changed. The index is
  // not touched.
  bool was_off = screen_off();
  state_.reset = m.reset;
  state_.clocking_mode = m.clocking_mode;
  state_.map_mask = m.map_mask;
  state_.character_map = m.character_map;
  state_.memory_mode = m.memory_mode;
  if (was_off && on_change) on_change();
}

}  // namespace sim
