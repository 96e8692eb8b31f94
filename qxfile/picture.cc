// PNG encoding through libpng, and drawing on colour pictures.
#include "qxfile/picture.h"

#include <png.h>

#include <cstdlib>

#include "qxfile/station_file.h"
#include "qxfile/tiny_font.h"

namespace qxfile {

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

}  // namespace

std::vector<uint8_t> encode_png(const Picture& p) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append_bytes, flush_nothing);
  png_set_IHDR(png, info, p.width, p.height, 8,
               p.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < p.height; ++y)
    png_write_row(png, p.bytes.data() + size_t(y) * p.width * p.channels);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool write_png(const std::string& path, const Picture& picture, std::string* error) {
  std::vector<uint8_t> bytes = encode_png(picture);
  if (bytes.empty()) {
    *error = "cannot encode the PNG picture";
    return false;
  }
  return write_whole_file(path, bytes, error);
}

Canvas::Canvas(int width, int height, Rgb background) : picture_(width, height, 3) {
  fill(0, 0, width, height, background);
}

void Canvas::point(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  uint8_t* px = &picture_.bytes[(size_t(y) * width() + x) * 3];
  px[0] = c.r, px[1] = c.g, px[2] = c.b;
}

void Canvas::fill(int x, int y, int w, int h, Rgb c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) point(i, j, c);
}

void Canvas::line(int x0, int y0, int x1, int y1, Rgb c) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    point(x0, y0, c);
    if (x0 == x1 && y0 == y1) return;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

void Canvas::text(int x, int y, std::string_view s, Rgb c, int scale) {
  for (char ch : s) {
    const auto& rows = glyph(ch);
    for (int r = 0; r < kGlyphHeight; ++r)
      for (int col = 0; col < kGlyphWidth; ++col)
        if (rows[r] & (0x10 >> col)) fill(x + col * scale, y + r * scale, scale, scale, c);
    x += kGlyphAdvance * scale;
  }
}

int Canvas::text_width(std::string_view s, int scale) {
  return s.empty() ? 0 : (int(s.size()) * kGlyphAdvance - 1) * scale;
}

int Canvas::text_height(int scale) { return kGlyphHeight * scale; }

void Canvas::paste(const Picture& grey, int x, int y) {
  for (int j = 0; j < grey.height; ++j)
    for (int i = 0; i < grey.width; ++i) {
      uint8_t v = grey.bytes[size_t(j) * grey.width + i];
      point(x + i, y + j, {v, v, v});
    }
}

}  // namespace qxfile
