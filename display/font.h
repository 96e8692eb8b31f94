// The station's built-in 8 x 14 screen font: one glyph for each character code 32 to
// 126, 14 bytes a glyph (one byte per pixel row, top row first, bit 7 the leftmost
// pixel), the glyph of code k at byte (k - 32) * 14.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace display {

constexpr int kFirstGlyphCode = 32;
constexpr int kLastGlyphCode = 126;
constexpr int kGlyphCount = kLastGlyphCode - kFirstGlyphCode + 1;
constexpr int kGlyphWidth = 8;
constexpr int kGlyphRows = 14;
constexpr size_t kFontBytes = size_t{kGlyphCount} * kGlyphRows;
static_assert(kGlyphCount == 95 && kFontBytes == 1330);

extern const std::array<uint8_t, kFontBytes> kFont;

// Offset in kFont of the glyph of `code` (which must lie in 32..126).
constexpr int glyph_offset(int code) { return (code - kFirstGlyphCode) * kGlyphRows; }

}  // namespace display
