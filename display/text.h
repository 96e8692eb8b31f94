// Text on the graphics screen in the built-in 8 x 14 font (font.h). Text is transparent:
// only a glyph's set pixels are drawn, so what is under its clear pixels stays.
#pragma once

#include <cstdint>

namespace display {

// The glyph at byte `glyph_offset` of the font with its top-left pixel at (x, y). Rows
// of an offset that lies outside the font draw nothing.
void draw_glyph(int16_t x, int16_t y, int16_t glyph_offset, uint8_t colour);
// The characters of `text` left to right, 8 pixels apart. A character outside 32 to 126
// has no glyph: it draws nothing but still takes its 8 pixels.
void draw_text(int16_t x, int16_t y, const char* text, uint8_t colour);

}  // namespace display
