// 8-bit pictures (grey or RGB) and their PNG encoding, for quick looks, keograms and
// plots. Files are written through a temporary name, so a web page never shows half a
// picture.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qxfile {

struct Rgb {
  uint8_t r, g, b;
};

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 1;            // 1 grey, 3 RGB
  std::vector<uint8_t> bytes;  // rows top to bottom, channels interleaved

  Picture() = default;
  Picture(int w, int h, int c) : width(w), height(h), channels(c), bytes(size_t(w) * h * c) {}
};

// The PNG file of a picture; empty when libpng fails.
std::vector<uint8_t> encode_png(const Picture& picture);
bool write_png(const std::string& path, const Picture& picture, std::string* error);

// A colour picture with drawing in it: points, lines, rectangles and text in the
// built-in 5x7 font. Drawing outside the picture is clipped.
class Canvas {
 public:
  Canvas(int width, int height, Rgb background);
  int width() const { return picture_.width; }
  int height() const { return picture_.height; }
  void point(int x, int y, Rgb c);
  void fill(int x, int y, int w, int h, Rgb c);
  void line(int x0, int y0, int x1, int y1, Rgb c);
  // Text with its top-left corner at (x, y), glyphs `scale` pixels per font dot.
  void text(int x, int y, std::string_view s, Rgb c, int scale = 1);
  static int text_width(std::string_view s, int scale = 1);
  static int text_height(int scale = 1);
  // Copies a grey picture in with its top-left corner at (x, y).
  void paste(const Picture& grey, int x, int y);
  const Picture& picture() const { return picture_; }

 private:
  Picture picture_;
};

}  // namespace qxfile
