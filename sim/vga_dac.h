// The VGA palette DAC: 256 colour entries of 6-bit red, green and blue, loaded and read
// back through an index and a data port three components at a time, and the pixel mask
// that each pixel value passes before the lookup.
#pragma once

#include <functional>

#include "platform/ports.h"
#include "sim/vga_palette.h"

namespace sim {

class VgaDac : public platform::PortDevice {
 public:
  // Register offsets (on the PC at 3C6h..3C9h).
  static constexpr uint16_t kPixelMask = 0;
  static constexpr uint16_t kDacReadIndex = 1;  // write: read index; read: DAC state
  static constexpr uint16_t kDacWriteIndex = 2;
  static constexpr uint16_t kDacData = 3;
  static constexpr uint16_t kPorts = 4;

  VgaDac() { power_on_reset(); }
  void power_on_reset();

  uint8_t read8(uint16_t offset) override;
  void write8(uint16_t offset, uint8_t value) override;

  // What the video BIOS does at a mode set.
  void load_default_palette();
  // The colour shown for pixel value `pixel`.
  Rgb6 colour_of(uint8_t pixel) const { return state_.entries[pixel & state_.pixel_mask]; }
  const Palette& entries() const { return state_.entries; }

  // Called whenever the colours on the screen may have changed.
  std::function<void()> on_change;

 private:
  void set_read_index(uint8_t index);
  void set_write_index(uint8_t index);
  void write_component(uint8_t value);
  uint8_t read_component();
  void changed();

  // The real DAC shares one address counter between reads and writes; keeping two is
  // simpler and no program that loads a palette can tell.
  struct State {
    Palette entries;      // the colour lookup table
    uint8_t pixel_mask;   // ANDed with each pixel value before the lookup
    uint8_t write_index;  // entry that the next complete write triple loads
    uint8_t read_index;   // entry that the next data reads come from
    int component;        // 0 red, 1 green, 2 blue: the next data access
    Rgb6 loading;         // components of the entry being written
    bool reading;         // the read index was written last (state reads 3, else 0)
  } state_;
};

}  // namespace sim
