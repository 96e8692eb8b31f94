// Bottom-line text against the font's glyph bits.
#include "tests/screen_text.h"

#include <algorithm>
#include <optional>

#include "display/font.h"

namespace qx_test {

int pixels_not_showing(const ColourAt& colour_at, int x_from, int x_to, int x,
                       const std::string& text, int cells, uint32_t background) {
  constexpr int kLineY = 467;
  const int shown = std::min(cells, static_cast<int>(text.size()));
  std::optional<uint32_t> ink;
  int wrong = 0;
  for (int y = kLineY + 1; y <= kLineY + 11; ++y) {
    for (int px = x_from; px < x_to; ++px) {
      // Left of x the division truncates toward zero, so k can be 0 there too; px >= x makes those
      // pixels blank, and the test c > ' ' then keeps a negative bit from reaching the shift.
      const int k = (px - x) / display::kGlyphWidth, bit = (px - x) % display::kGlyphWidth;
      const char c = px >= x && k < shown ? text[static_cast<size_t>(k)] : ' ';
      const bool set = c > ' ' && c <= '~' &&
                       (display::kFont[display::glyph_offset(c) + (y - kLineY)] & (0x80 >> bit));
      const uint32_t colour = colour_at(px, y);
      // The first glyph pixel met sets the ink; if that is the background colour, every glyph
      // pixel counts as wrong.
      if (set && !ink) ink = colour;
      wrong += set ? colour != *ink || colour == background : colour != background;
    }
  }
  return wrong;
}

}  // namespace qx_test
