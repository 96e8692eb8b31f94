// Screen capture and its PNG file (palette indices and their colours).
#include "sim/screen_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/png_file.h"

namespace sim {

namespace {
// 6-bit DAC level to 8 bits, 63 to 255.
uint8_t expand(uint8_t level) { return static_cast<uint8_t>((level << 2) | (level >> 4)); }
}  // namespace

// Pixels and palette start at zero, so a screen that is off gives the same all-black picture
// whatever video memory holds, and comparing two such captures finds no change.
ScreenPicture capture_picture(const VbeBios& bios, const VgaDac& dac,
                              const VgaSequencer& sequencer) {
  ScreenPicture p;
  p.pixels.assign(size_t{kPictureWidth} * kPictureHeight, 0);
  p.palette.fill(0);
  if (sequencer.screen_off()) return p;
  // Limits the copy to the smaller of the two sizes; if video memory is shorter than the picture,
  // the remaining pixels stay at index 0.
  size_t shown = std::min(p.pixels.size(), bios.video_memory_bytes());
  std::memcpy(p.pixels.data(), bios.video_memory(), shown);
  for (int i = 0; i < 256; ++i) {
    Rgb6 c = dac.colour_of(static_cast<uint8_t>(i));
    // Three bytes per entry in the order red, green, blue: entry 200 takes bytes 600 to 602.
    p.palette[size_t(i) * 3] = expand(c.red);
    p.palette[size_t(i) * 3 + 1] = expand(c.green);
    p.palette[size_t(i) * 3 + 2] = expand(c.blue);
  }
  return p;
}

bool write_picture_png(const ScreenPicture& picture, const std::string& path, std::string& error) {
  platform::PngPicture png{kPictureWidth,  kPictureHeight,  platform::PngKind::kPalette,
                           picture.pixels, picture.palette, true};
  return platform::write_png_file(path, png, error);
}

}  // namespace sim
