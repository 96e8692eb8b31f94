// Drawing on the graphics screen (see vesa.h): pixels, horizontal and vertical lines, rows
// copied from memory, and the whole screen cleared. Coordinates are signed 16-bit and
// colours palette indices. Nothing clips: a point off the screen lands somewhere in video
// memory (the window is addressed modulo 64 KB), never outside it.
#pragma once

#include <cstdint>

namespace display {

void put_pixel(int16_t x, int16_t y, uint8_t colour);
// Pixels x1 to x2 - 1 of row y; nothing when x2 <= x1.
void hline(int16_t x1, int16_t x2, int16_t y, uint8_t colour);
// Pixels y1 to y2 - 1 of column x.
void vline(int16_t x, int16_t y1, int16_t y2, uint8_t colour);
// h rows of w bytes, taken one after the other from `source`, to rows y, y + 1, ...
// starting at column x. `source` holds w * h bytes.
void blit_rows(int16_t x, int16_t y, int16_t w, int16_t h, const uint8_t* source);
// Every pixel to index 0, with the display blanked meanwhile.
void clear_screen();

}  // namespace display
