// The font's shapes: a blank space, a distinct visible glyph for every other character,
// and a clear rightmost column so that neighbouring glyphs never touch.
#include "display/font.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace display {
namespace {

std::string glyph_bytes(int code) {
  return std::string(reinterpret_cast<const char*>(kFont.data()) + glyph_offset(code), kGlyphRows);
}

TEST(FontTest, EveryCharacterHasItsOwnGlyph) {
  EXPECT_EQ(glyph_bytes(' '), std::string(kGlyphRows, '\0'));
  std::set<std::string> seen;
  for (int code = '!'; code <= kLastGlyphCode; ++code) {
    std::string g = glyph_bytes(code);
    EXPECT_NE(g, std::string(kGlyphRows, '\0')) << char(code);
    EXPECT_TRUE(seen.insert(g).second) << char(code) << " looks like another glyph";
  }
}

TEST(FontTest, RightmostColumnStaysClear) {
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    for (int r = 0; r < kGlyphRows; ++r)
      EXPECT_EQ(kFont[size_t(glyph_offset(code) + r)] & 0x01, 0) << char(code) << " row " << r;
  }
}

}  // namespace
}  // namespace display
