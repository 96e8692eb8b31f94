// The graphics screen's bottom line, between the frame's lines at y = 467 and 479: the
// view's exposure date and time, and from x = 322 the status line. Texts there are drawn
// again in the same place while the picture stays, and glyphs are transparent, so each
// clears its place first: otherwise a new text merges with the old one into blocks.
#pragma once

#include <cstdint>

namespace display {

constexpr int16_t kBottomLineY = 467;

// `text` at (x, kBottomLineY) in place of what the `cells` character cells from x held;
// characters beyond those cells are not drawn. The place cleared is the rows between the
// frame's lines, which hold every glyph but the descenders (g j p q y , ; _ |) that the
// station's texts there never use.
void draw_bottom_text(int16_t x, int cells, const char* text, uint8_t colour);

// The status line in its place from x = 322 up to the frame's right line: as many
// characters as fit inside the screen (39); a longer line loses its end on the screen
// only (the console and the command log have it whole).
void draw_status_line(const char* text);

}  // namespace display
