// Palette DAC register behaviour.
#include "sim/vga_dac.h"

namespace sim {

namespace {
// Turns port accesses into palette changes and lookups. Writing an index selects an entry and
// restarts the component count; three data accesses then carry red, green and blue, after which
// the index moves on by itself, so a whole palette can be streamed after one index write. Reads
// and writes keep separate indexes but share the component count, so a program must write the
// matching index before it changes direction.
constexpr uint8_t kComponentMask = 0x3F;  // 6-bit DAC
constexpr uint8_t kStateReading = 3;
constexpr uint8_t kStateWriting = 0;
}  // namespace

void VgaDac::power_on_reset() {
  state_ = State{};
  state_.entries = vga_default_palette();
  state_.pixel_mask = 0xFF;
}

uint8_t VgaDac::read8(uint16_t offset) {
  switch (offset) {
    case kPixelMask:
      return state_.pixel_mask;
    case kDacReadIndex:
      return state_.reading ? kStateReading : kStateWriting;
    case kDacWriteIndex:
      return state_.write_index;
    case kDacData:
      return read_component();
    default:
      return 0xFF;
  }
}

void VgaDac::write8(uint16_t offset, uint8_t value) {
  switch (offset) {
    case kPixelMask:
      state_.pixel_mask = value;
      changed();
      break;
    case kDacReadIndex:
      set_read_index(value);
      break;
    case kDacWriteIndex:
      set_write_index(value);
      break;
    case kDacData:
      write_component(value);
      break;
    default:
      break;
  }
}

void VgaDac::load_default_palette() {
  state_.entries = vga_default_palette();
  state_.pixel_mask = 0xFF;
  changed();
}

void VgaDac::set_read_index(uint8_t index) {
  state_.read_index = index;
  state_.component = 0;
  state_.reading = true;
}

void VgaDac::set_write_index(uint8_t index) {
  state_.write_index = index;
  // Drops a half-written triple, so the next data byte is red again.
  state_.component = 0;
  state_.reading = false;
}

void VgaDac::write_component(uint8_t value) {
  uint8_t v = value & kComponentMask;
  switch (state_.component) {
    case 0:
      state_.loading.red = v;
      break;
    case 1:
      state_.loading.green = v;
      break;
    default:
      state_.loading.blue = v;
      break;
  }
  if (++state_.component < 3) return;
  state_.component = 0;
  // The entry changes only once all three components are in, so no mixed colour is ever shown. The
  // 8-bit index wraps from 255 to 0.
  state_.entries[state_.write_index++] = state_.loading;
  changed();
}

uint8_t VgaDac::read_component() {
  // Reading has a side effect: the third read moves on to the next entry.
  const Rgb6& e = state_.entries[state_.read_index];
  uint8_t v = state_.component == 0 ? e.red : state_.component == 1 ? e.green : e.blue;
  if (++state_.component == 3) {
    state_.component = 0;
    ++state_.read_index;
  }
  return v;
}

void VgaDac::changed() {
  if (on_change) on_change();
}

}  // namespace sim
