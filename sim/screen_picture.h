// One picture of the graphics screen as the monitor shows it (640 x 480 palette indices
// and the 256 colours they stand for, in 8-bit RGB), and its PNG file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/vbe_bios.h"
#include "sim/vga_dac.h"
#include "sim/vga_sequencer.h"

namespace sim {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

struct ScreenPicture {
  std::vector<uint8_t> pixels;       // row after row, one palette index a pixel
  std::array<uint8_t, 768> palette;  // red, green, blue of each index, 0 to 255
  bool operator==(const ScreenPicture&) const = default;
};

// What the adapter shows now: the first 640 x 480 bytes of video memory (the display
// starts at offset 0) through the DAC, or black while the sequencer blanks the screen.
ScreenPicture capture_picture(const VbeBios& bios, const VgaDac& dac,
                              const VgaSequencer& sequencer);
// Whether the adapter shows `picture` now: capture_picture() would equal it.
bool still_shown(const ScreenPicture& picture, const VbeBios& bios, const VgaDac& dac,
                 const VgaSequencer& sequencer);

// Writes `picture` as a palette PNG at host `path`, through a temporary file beside it
// that is then renamed, so a reader never sees a partly written picture. On failure
// returns false with `error` saying why.
bool write_picture_png(const ScreenPicture& picture, const std::string& path, std::string& error);

}  // namespace sim
