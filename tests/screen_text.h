// Text on the graphics screen's bottom line checked against the station's font, for
// tests that read a picture back: does a place show one text alone, readable?
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qx_test {

// The colour of pixel (x, y) in whatever form a test has it (palette index, packed RGB).
using ColourAt = std::function<uint32_t(int x, int y)>;

// Counts the pixels of rows 468 to 478 (inside the frame's lines), from x_from to x_to - 1,
// that differ from `text` drawn alone at (x, 467), its first `cells` characters, on
// `background`: its glyphs' pixels must share one colour other than the background, every
// other pixel must be the background. 0: the place shows the text and nothing else.
int pixels_not_showing(const ColourAt& colour_at, int x_from, int x_to, int x,
                       const std::string& text, int cells, uint32_t background);

}  // namespace qx_test
