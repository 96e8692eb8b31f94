// Field-of-view mask.
#include "station/view_mask.h"

#include <cstddef>
#include <vector>

namespace station {

namespace {

// Packs each mask into a bit array, one per image width, and answers a lookup by finding the array
// of that width and testing one bit. Until build_view_mask() has run, the arrays are empty and
// every lookup returns false.
struct Mask {
  int width = 0;
  std::vector<uint8_t> bits;
};
Mask g_masks[3];

Mask build(int width) {
  Mask m{width, std::vector<uint8_t>(static_cast<size_t>(width) * width / 8)};
  double radius = width / 2.0;
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width; ++x) {
      double dx = x + 0.5 - radius, dy = y + 0.5 - radius;
      if (dx * dx + dy * dy < radius * radius) {
        uint32_t p = static_cast<uint32_t>(y) * width + x;
        // Pixel p is bit p & 7 of byte p >> 3: pixel 10 is bit 2 of byte 1.
        m.bits[p >> 3] = static_cast<uint8_t>(m.bits[p >> 3] | (1u << (p & 7)));
      }
    }
  }
  return m;
}

}  // namespace

void build_view_mask() {
  // The masks depend on the widths alone: a later start-up in the same process (a test's,
  // a fuzz input's) finds them built.
  if (g_masks[0].width != 0) return;
  g_masks[0] = build(512);
  g_masks[1] = build(256);
  g_masks[2] = build(128);
}

std::span<const uint8_t> view_mask(int width) {
  for (const Mask& m : g_masks)
    if (m.width == width) return m.bits;
  return {};
}

}  // namespace station
