// PNG encoding through libpng's row writer, and the file written under a temporary name.
#include "platform/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// libpng hands over the encoded file in pieces through this callback. Each piece goes on the end
// of the vector whose address encode_png() gave to png_set_write_fn, so the file grows there in
// order.
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

size_t bytes_per_pixel(PngKind kind) { return kind == PngKind::kRgb ? 3 : 1; }

int colour_type(PngKind kind) {
  switch (kind) {
    case PngKind::kGrey:
      return PNG_COLOR_TYPE_GRAY;
    case PngKind::kRgb:
      return PNG_COLOR_TYPE_RGB;
    case PngKind::kPalette:
      return PNG_COLOR_TYPE_PALETTE;
  }
  return PNG_COLOR_TYPE_GRAY;
}

// Checked before libpng sees the picture, since the row loop in encode_png() reads the samples by
// pointer alone. A 4x3 RGB picture needs 4 * 3 * 3 = 36 bytes; samples beyond the needed count are
// accepted and left out. The factors are widened to size_t before they are multiplied, so a large
// picture does not overflow int.
bool fits(const PngPicture& p) {
  if (p.width <= 0 || p.height <= 0) return false;
  if (p.samples.size() < size_t(p.width) * size_t(p.height) * bytes_per_pixel(p.kind)) return false;
  return p.kind != PngKind::kPalette ||
         (p.palette.size() % 3 == 0 && !p.palette.empty() && p.palette.size() <= 3 * 256);
}

}  // namespace

std::vector<uint8_t> encode_png(const PngPicture& p) {
  if (!fits(p)) return {};
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  // With no error handlers given, a libpng error in the calls below jumps back to this point with
  // a non-zero result. It has to stand ahead of them; the partly filled vector is dropped and the
  // caller gets an empty one.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append_bytes, flush_nothing);
  png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), 8, colour_type(p.kind),
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (p.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  std::vector<png_color> colours;
  if (p.kind == PngKind::kPalette) {
    for (size_t i = 0; i + 2 < p.palette.size(); i += 3)
      colours.push_back({p.palette[i], p.palette[i + 1], p.palette[i + 2]});
    // The palette, like the header and the sRGB mark, has to be set before png_write_info, which
    // writes them out ahead of the pixel rows.
    png_set_PLTE(png, info, colours.data(), int(colours.size()));
  }
  png_write_info(png, info);
  size_t row_bytes = size_t(p.width) * bytes_per_pixel(p.kind);
  // Rows are packed with no padding: row y starts y * row_bytes into the samples.
  for (int y = 0; y < p.height; ++y) png_write_row(png, p.samples.data() + size_t(y) * row_bytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool write_png_file(const std::string& path, const PngPicture& picture, std::string& error) {
  return write_png_bytes(path, encode_png(picture), error);
}

bool write_png_bytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  if (bytes.empty()) {
    error = "cannot encode the picture as PNG";
    return false;
  }
  std::string temporary = path + ".tmp";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int write_errno = errno;
  // Closing writes out what stdio still buffers, so a full disk may show only here. The errno of
  // the first failure is the one kept.
  if (std::fclose(f) != 0 && written) {
    written = false;
    write_errno = errno;
  }
  // The rename is tried only after a complete write, so a failed one leaves an earlier file at
  // `path` as it was. The message is taken before std::remove, which may change errno.
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = std::strerror(written ? errno : write_errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
