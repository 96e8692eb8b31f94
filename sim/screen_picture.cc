// Screen capture and its PNG file (palette indices and their colours), encoded once for a
// picture written again.
#include "sim/screen_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/png_file.h"

namespace sim {

namespace {

// Copies the visible part of video memory and the DAC's colours into a picture, compares such a
// copy with the live adapter, and makes the PNG. capture_picture() and still_shown() treat
// blanking and short video memory alike, so a change to one needs the same change in the other.
// The writer class looks for an equal kept picture before it uses the common encoder. A full
// picture is 640 * 480 = 307,200 bytes.
constexpr size_t kPicturePixels = size_t{kPictureWidth} * kPictureHeight;

// 6-bit DAC level to 8 bits, 63 to 255.
uint8_t expand(uint8_t level) { return static_cast<uint8_t>((level << 2) | (level >> 4)); }

// The colours the DAC gives the 256 indices, in 8-bit RGB.
std::array<uint8_t, 768> shown_palette(const VgaDac& dac) {
  std::array<uint8_t, 768> palette;
  for (int i = 0; i < 256; ++i) {
    Rgb6 c = dac.colour_of(static_cast<uint8_t>(i));
    // The top two bits of a level fill the low bits: 21 gives 84 | 1 = 85, and 63 gives 252 | 3 =
    // 255.
    palette[size_t(i) * 3] = expand(c.red);
    palette[size_t(i) * 3 + 1] = expand(c.green);
    palette[size_t(i) * 3 + 2] = expand(c.blue);
  }
  return palette;
}

bool all_zero(const uint8_t* from, const uint8_t* to) {
  return std::all_of(from, to, [](uint8_t b) { return b == 0; });
}

// The palette PNG of `picture`, with the screen's sRGB colours; empty when it cannot be made.
std::vector<uint8_t> encode_picture_png(const ScreenPicture& picture) {
  return platform::encode_png({kPictureWidth, kPictureHeight, platform::PngKind::kPalette,
                               picture.pixels, picture.palette, true});
}

}  // namespace

ScreenPicture capture_picture(const VbeBios& bios, const VgaDac& dac,
                              const VgaSequencer& sequencer) {
  ScreenPicture p;
  if (sequencer.screen_off()) {
    p.pixels.assign(kPicturePixels, 0);
    p.palette.fill(0);
    return p;
  }
  const size_t shown = std::min(kPicturePixels, bios.video_memory_bytes());
  p.pixels.assign(bios.video_memory(), bios.video_memory() + shown);
  // Where video memory is smaller than the screen, the missing pixels are index 0.
  p.pixels.resize(kPicturePixels, 0);
  p.palette = shown_palette(dac);
  return p;
}

bool still_shown(const ScreenPicture& picture, const VbeBios& bios, const VgaDac& dac,
                 const VgaSequencer& sequencer) {
  // A picture of another size, such as an empty one, must stop here, because the comparisons below
  // read kPicturePixels bytes.
  if (picture.pixels.size() != kPicturePixels) return false;
  const uint8_t* pixels = picture.pixels.data();
  if (sequencer.screen_off())
    return all_zero(pixels, pixels + kPicturePixels) &&
           all_zero(picture.palette.data(), picture.palette.data() + picture.palette.size());
  const size_t shown = std::min(kPicturePixels, bios.video_memory_bytes());
  return std::memcmp(pixels, bios.video_memory(), shown) == 0 &&
         all_zero(pixels + shown, pixels + kPicturePixels) && picture.palette == shown_palette(dac);
}

bool write_picture_png(const ScreenPicture& picture, const std::string& path, std::string& error) {
  return platform::write_png_bytes(path, encode_picture_png(picture), error);
}

bool PicturePngWriter::write(ScreenPicture picture, const std::string& path, std::string& error) {
  const auto same =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.picture == picture; });
  if (same != kept_.end()) {
    // A failed write returns before the order changes, so last_written() still names the last
    // success.
    if (!platform::write_png_bytes(path, same->bytes, error)) return false;
    // Kept A, B, C with C written again becomes C, A, B.
    std::rotate(kept_.begin(), same, same + 1);  // the latest written comes first
    return true;
  }
  std::vector<uint8_t> bytes = encode_picture_png(picture);
  if (!platform::write_png_bytes(path, bytes, error)) return false;
  // Room is made only after the write has succeeded; the last entry is the one written longest
  // ago.
  if (kept_.size() == kKeptPictures) kept_.pop_back();
  kept_.insert(kept_.begin(), Kept{std::move(picture), std::move(bytes)});
  return true;
}

}  // namespace sim
