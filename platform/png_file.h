// PNG pictures of 8-bit samples (grey, RGB, or palette indices with their colours),
// encoded by libpng: the one PNG writer of the screen model, the data tool and the
// benchmarks. It sits here, below all of them, and needs nothing but libpng.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

enum class PngKind { kGrey, kRgb, kPalette };

struct PngPicture {
  int width = 0;
  int height = 0;
  PngKind kind = PngKind::kGrey;
  std::span<const uint8_t> samples;  // rows top to bottom; 3 bytes a pixel for kRgb, else 1
  std::span<const uint8_t> palette;  // kPalette: red, green, blue of each index (at most 256)
  bool srgb = false;                 // the file says its colours are sRGB (screen colours)
};

// The PNG file of `picture`; empty when the samples do not fit its size or libpng fails.
std::vector<uint8_t> encode_png(const PngPicture& picture);

// Writes the PNG file at host `path` through a temporary file beside it ("PATH.tmp"),
// which then takes the name, so a reader never sees a partly written picture. On
// failure returns false with `error` saying why, and leaves no temporary file.
bool write_png_file(const std::string& path, const PngPicture& picture, std::string& error);
// The same for `bytes` that encode_png() made (empty: the picture could not be encoded),
// for a writer that keeps an encoding to write it again.
bool write_png_bytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

}  // namespace platform
