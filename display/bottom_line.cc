// Texts of the bottom line, each drawn over its cleared place.
#include "display/bottom_line.h"

#include <cstring>
#include <string>

#include "display/draw.h"
#include "display/font.h"
#include "display/text.h"

namespace display {

namespace {

constexpr int16_t kStatusX = 322;
constexpr int16_t kRightFrameX = 639;
constexpr int kStatusCells = (kRightFrameX - kStatusX) / kGlyphWidth;
constexpr uint8_t kStatusColour = 140;
constexpr uint8_t kBackground = 0;

// Glyph rows 1 to 11 of the line's cells: inside the frame's lines.
constexpr int16_t kFirstClearedRow = kBottomLineY + 1;
constexpr int16_t kLastClearedRow = kBottomLineY + 11;

}  // namespace

void draw_bottom_text(int16_t x, int cells, const char* text, uint8_t colour) {
  const auto end = static_cast<int16_t>(x + cells * kGlyphWidth);
  for (int16_t y = kFirstClearedRow; y <= kLastClearedRow; ++y) hline(x, end, y, kBackground);
  const std::string shown(text, strnlen(text, static_cast<size_t>(cells)));
  draw_text(x, kBottomLineY, shown.c_str(), colour);
}

void draw_status_line(const char* text) {
  draw_bottom_text(kStatusX, kStatusCells, text, kStatusColour);
}

}  // namespace display
