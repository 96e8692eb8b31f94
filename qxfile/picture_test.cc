// Pictures: PNG files that libpng reads back as written, drawing and text.
#include "qxfile/picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include "qxfile/tiny_font.h"

namespace qxfile {
namespace {

// Checks the PNG files by a round trip through libpng's own reader, and the text by comparing
// drawn pixels with the font's rows. decode_png keeps the format libpng finds, so the channel
// count is tested too. When the header cannot be read it returns an empty picture, which fails the
// size checks.
Picture decode_png(const std::vector<uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  int channels = PNG_IMAGE_SAMPLE_CHANNELS(image.format);
  Picture p(int(image.width), int(image.height), channels);
  // A row stride of 0 lets libpng take the rows as packed, as Picture holds them.
  png_image_finish_read(&image, nullptr, p.bytes.data(), 0, nullptr);
  return p;
}

TEST(PictureTest, PngFilesHoldThePixelsWritten) {
  for (int channels : {1, 3}) {
    Picture p(7, 3, channels);
    // 37 is odd, so the bytes, 63 at most, all differ and a swapped row or channel shows.
    for (size_t i = 0; i < p.bytes.size(); ++i) p.bytes[i] = static_cast<uint8_t>(i * 37);
    Picture back = decode_png(encode_png(p));
    EXPECT_EQ(back.width, 7);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.channels, channels);
    EXPECT_EQ(back.bytes, p.bytes);
  }
}

TEST(PictureTest, TextDrawsTheGlyphDotsAndIsClipped) {
  Canvas c(20, 10, {0, 0, 0});
  c.text(1, 2, "1-", {255, 0, 0});
  c.text(15, 8, "8", {0, 255, 0});  // mostly outside: clipped, not a crash
  auto red = [&](int x, int y) { return c.picture().bytes[(size_t(y) * 20 + x) * 3] == 255; };
  for (int row = 0; row < kGlyphHeight; ++row)
    for (int col = 0; col < kGlyphWidth; ++col) {
      EXPECT_EQ(red(1 + col, 2 + row), bool(glyph('1')[row] & (0x10 >> col))) << row << "," << col;
      // The minus is row 3 alone, lit over its full width.
      EXPECT_EQ(red(1 + kGlyphAdvance + col, 2 + row), row == 3) << "minus " << row << "," << col;
    }
  EXPECT_EQ(Canvas::text_width("12:00"), 29);
  EXPECT_EQ(glyph('a'), glyph('A'));
  EXPECT_EQ(glyph('~'), glyph(' '));
}

}  // namespace
}  // namespace qxfile
