// PNG files of pictures, and drawing on colour pictures.
#include "qxfile/picture.h"

#include <cstdlib>

#include "platform/png_file.h"
#include "qxfile/station_file.h"
#include "qxfile/tiny_font.h"

namespace qxfile {

// Encodes pictures as PNG and draws on colour ones. Points, rectangles, lines, text and pasted
// pictures end in Canvas::point, directly or through fill, so the bounds test there is the one
// clipping rule for them. write_png encodes in memory before it touches the disk, so a failed
// encoding leaves the file at the path as it was.
std::vector<uint8_t> encode_png(const Picture& p) {
  return platform::encode_png({p.width,
                               p.height,
                               p.channels == 3 ? platform::PngKind::kRgb : platform::PngKind::kGrey,
                               p.bytes,
                               {},
                               false});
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
  // Three bytes a pixel, rows from the top: with a width of 20, (1, 2) starts at byte (2 * 20 + 1)
  // * 3 = 123.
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
  // Bresenham's line, both ends drawn. From (0, 0) to (2, 1) dx is 2, dy -1 and err starts at 1;
  // the points are (0, 0), (1, 1) and (2, 1).
  for (;;) {
    point(x0, y0, c);
    if (x0 == x1 && y0 == y1) return;
    // Taken once, so both tests below judge the same error and one pass can step diagonally.
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

void Canvas::text(int x, int y, std::string_view s, Rgb c, int scale) {
  for (char ch : s) {
    // Bit 0x10 of a row is the leftmost font dot.
    const auto& rows = glyph(ch);
    for (int r = 0; r < kGlyphHeight; ++r)
      for (int col = 0; col < kGlyphWidth; ++col)
        if (rows[r] & (0x10 >> col)) fill(x + col * scale, y + r * scale, scale, scale, c);
    x += kGlyphAdvance * scale;
  }
}

int Canvas::text_width(std::string_view s, int scale) {
  // The blank column after the last glyph is not counted.
  return s.empty() ? 0 : (int(s.size()) * kGlyphAdvance - 1) * scale;
}

int Canvas::text_height(int scale) { return kGlyphHeight * scale; }

void Canvas::paste(const Picture& grey, int x, int y) {
  for (int j = 0; j < grey.height; ++j)
    for (int i = 0; i < grey.width; ++i) {
      // One byte a pixel is assumed, so the source must have one channel.
      uint8_t v = grey.bytes[size_t(j) * grey.width + i];
      point(x + i, y + j, {v, v, v});
    }
}

}  // namespace qxfile
