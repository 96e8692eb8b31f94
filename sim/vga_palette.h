// Palette colours of the VGA DAC (6 bits a component, 0 to 63) and the default 256-colour
// palette that the video BIOS loads at a mode set: the 16 EGA colours, a 16-step grey
// ramp, 216 colours of 24 hues at three intensities and three saturations, then 8 black.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

struct Rgb6 {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb6&) const = default;
};

using Palette = std::array<Rgb6, 256>;

const Palette& vga_default_palette();

}  // namespace sim
