// Screen capture and PNG output (libpng's simplified writer, colour-mapped).
#include "sim/screen_picture.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {
// 6-bit DAC level to 8 bits, 63 to 255.
uint8_t expand(uint8_t level) { return static_cast<uint8_t>((level << 2) | (level >> 4)); }
}  // namespace

ScreenPicture capture_picture(const VbeBios& bios, const VgaDac& dac,
                              const VgaSequencer& sequencer) {
  ScreenPicture p;
  p.pixels.assign(size_t{kPictureWidth} * kPictureHeight, 0);
  p.palette.fill(0);
  if (sequencer.screen_off()) return p;
  size_t shown = std::min(p.pixels.size(), bios.video_memory_bytes());
  std::memcpy(p.pixels.data(), bios.video_memory(), shown);
  for (int i = 0; i < 256; ++i) {
    Rgb6 c = dac.colour_of(static_cast<uint8_t>(i));
    p.palette[size_t(i) * 3] = expand(c.red);
    p.palette[size_t(i) * 3 + 1] = expand(c.green);
    p.palette[size_t(i) * 3 + 2] = expand(c.blue);
  }
  return p;
}

bool write_picture_png(const ScreenPicture& picture, const std::string& path, std::string& error) {
  std::string temporary = path + ".tmp";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kPictureWidth;
  image.height = kPictureHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  if (!png_image_write_to_file(&image, temporary.c_str(), 0, picture.pixels.data(), kPictureWidth,
                               picture.palette.data())) {
    error = image.message[0] ? image.message : std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace sim
