// Glyphs on the graphics screen: their pixels, transparency and unknown characters.
#include "display/text.h"

#include <algorithm>
#include <set>

#include "display/draw.h"
#include "display/font.h"
#include "display/vesa.h"
#include "sim/display_adapter.h"
#include "tests/station_fixture.h"

namespace display {
namespace {

// Checks drawn text by comparing sets of (column, row) pairs: glyph_bits builds the expected set
// straight from the font table, and cell collects the pixels of one colour from the simulated
// adapter's video memory. SetUp enters graphics mode before each test. Whole cells are compared,
// so a stray pixel inside a cell fails as surely as a missing one.
class TextTest : public qx_test::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    graphics_init();
  }
  // Reads video memory directly at 640 bytes a row, so it neither needs nor changes the selected
  // bank.
  uint8_t pixel(int x, int y) const { return hardware().display->bios.video_memory()[y * 640 + x]; }
  // Pixels of the 8 x 14 cell at (x, y) that hold `colour`.
  std::set<std::pair<int, int>> cell(int x, int y, uint8_t colour) const {
    std::set<std::pair<int, int>> s;
    for (int r = 0; r < kGlyphRows; ++r)
      for (int j = 0; j < kGlyphWidth; ++j)
        if (pixel(x + j, y + r) == colour) s.insert({j, r});
    return s;
  }
  // Bit 0x80 is column 0, so a row byte of 0x81 gives columns 0 and 7.
  static std::set<std::pair<int, int>> glyph_bits(char c) {
    std::set<std::pair<int, int>> s;
    for (int r = 0; r < kGlyphRows; ++r)
      for (int j = 0; j < kGlyphWidth; ++j)
        if (kFont[size_t(glyph_offset(c) + r)] & (0x80 >> j)) s.insert({j, r});
    return s;
  }
};

TEST_F(TextTest, TextIsTransparentOverWhatIsThere) {
  for (int y = 100; y < 114; ++y) hline(200, 216, static_cast<int16_t>(y), 5);
  draw_text(200, 100, "Ag", 9);
  EXPECT_EQ(cell(200, 100, 9), glyph_bits('A'));
  EXPECT_EQ(cell(208, 100, 9), glyph_bits('g'));
  // The glyph's pixels and the background left around them must together fill the cell's 112
  // pixels.
  EXPECT_EQ(cell(200, 100, 5).size() + glyph_bits('A').size(), size_t(8 * 14));
  EXPECT_EQ(current_bank, kNoBank);
}

TEST_F(TextTest, TextDrawnTwiceShowsTheUnionOfBothGlyphs) {
  draw_text(320, 467, "O", 7);
  draw_text(320, 467, "X", 7);
  std::set<std::pair<int, int>> both = glyph_bits('O');
  both.merge(glyph_bits('X'));
  EXPECT_EQ(cell(320, 467, 7), both);
  EXPECT_GT(both.size(), glyph_bits('O').size());
}

TEST_F(TextTest, CharactersWithoutAGlyphDrawNothingButKeepThePitch) {
  // Z is no hex digit, so it ends the \xC4 escape and stands as the fourth character, at x = 24.
  draw_text(0, 0, "\x01\x7F\xC4Z", 3);
  EXPECT_TRUE(cell(0, 0, 3).empty());
  EXPECT_TRUE(cell(8, 0, 3).empty());
  EXPECT_TRUE(cell(16, 0, 3).empty());
  EXPECT_EQ(cell(24, 0, 3), glyph_bits('Z'));
}

TEST_F(TextTest, GlyphOffsetsOutsideTheFontDrawNothing) {
  draw_glyph(0, 20, static_cast<int16_t>(kFontBytes), 3);
  draw_glyph(0, 40, -100, 3);
  EXPECT_TRUE(cell(0, 20, 3).empty());
  EXPECT_TRUE(cell(0, 40, 3).empty());
}

}  // namespace
}  // namespace display
