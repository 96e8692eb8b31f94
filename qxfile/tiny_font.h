// A tiny built-in 5x7 font for labels in pictures: digits, capital letters (small ones
// are drawn as capitals) and a few signs. Each glyph is seven rows of five dots, the
// highest bit (0x10) leftmost; a sign the font lacks is drawn as a blank.
#pragma once

#include <array>
#include <cstdint>

namespace qxfile {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // one dot of space between glyphs

const std::array<uint8_t, kGlyphHeight>& glyph(char c);

}  // namespace qxfile
