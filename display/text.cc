// Glyphs drawn pixel by pixel through the bank window.
#include "display/text.h"

#include "display/draw.h"
#include "display/font.h"
#include "display/vesa.h"

namespace display {

// Rows whose index falls outside the font are skipped: offset 1325 draws five rows, up to byte
// 1329. Clear bits are not drawn, so the background shows through.
void draw_glyph(int16_t x, int16_t y, int16_t glyph_offset, uint8_t colour) {
  for (int row = 0; row < kGlyphRows; ++row) {
    int index = glyph_offset + row;
    if (index < 0 || index >= static_cast<int>(kFontBytes)) continue;
    uint8_t bits = kFont[static_cast<size_t>(index)];
    for (int j = 0; j < kGlyphWidth; ++j) {
      if (bits & (0x80 >> j))
        put_pixel(static_cast<int16_t>(x + j), static_cast<int16_t>(y + row), colour);
    }
  }
  current_bank = kNoBank;
}

// The loop header advances x, so a character without a glyph still takes up an empty cell.
void draw_text(int16_t x, int16_t y, const char* text, uint8_t colour) {
  for (const char* p = text; *p; ++p, x = static_cast<int16_t>(x + kGlyphWidth)) {
    int code = static_cast<unsigned char>(*p);
    if (code < kFirstGlyphCode || code > kLastGlyphCode) continue;
    draw_glyph(x, y, static_cast<int16_t>(glyph_offset(code)), colour);
  }
}

}  // namespace display
