// The default palette built from its structure.
#include "sim/vga_palette.h"

namespace sim {

namespace {

constexpr Rgb6 kEgaColours[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

constexpr uint8_t kGreyRamp[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// The five component levels of one hue ring, from its floor (saturation) to its top
// (intensity); rings in palette order: high, medium, low intensity, each at high,
// medium and low saturation.
constexpr uint8_t kRingLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

constexpr int kHuesPerRing = 24;
constexpr int kFirstRingIndex = 32;

// Hue h (0..23) of a ring: from blue round through magenta, red, yellow, green and cyan;
// each of the six legs moves one component a level at a time between floor and top.
Rgb6 ring_colour(const uint8_t (&level)[5], int h) {
  int leg = h / 4, step = h % 4;
  uint8_t top = level[4], floor = level[0];
  uint8_t rising = level[step], falling = level[4 - step];
  switch (leg) {
    case 0:
      return {rising, floor, top};  // blue to magenta: red rises
    case 1:
      return {top, floor, falling};  // magenta to red: blue falls
    case 2:
      return {top, rising, floor};  // red to yellow: green rises
    case 3:
      return {falling, top, floor};  // yellow to green: red falls
    case 4:
      return {floor, top, rising};  // green to cyan: blue rises
    default:
      return {floor, falling, top};  // cyan to blue: green falls
  }
}

Palette build() {
  Palette p{};
  for (int i = 0; i < 16; ++i) p[i] = kEgaColours[i];
  for (int i = 0; i < 16; ++i) p[16 + i] = {kGreyRamp[i], kGreyRamp[i], kGreyRamp[i]};
  for (int ring = 0; ring < 9; ++ring)
    for (int h = 0; h < kHuesPerRing; ++h)
      p[kFirstRingIndex + ring * kHuesPerRing + h] = ring_colour(kRingLevels[ring], h);
  static_assert(kFirstRingIndex + 9 * kHuesPerRing == 248);  // 248..255 stay black
  return p;
}

}  // namespace

const Palette& vga_default_palette() {
  static const Palette palette = build();
  return palette;
}

}  // namespace sim
