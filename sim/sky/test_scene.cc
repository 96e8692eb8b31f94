// Test scene.
#include "sim/sky/test_scene.h"

namespace sim {

namespace {
constexpr int kSize = 512;
constexpr float kCentre = 255.5f;
constexpr float kRadius = 240;
constexpr float kRate = 100;  // e-/s at line 0; twice that at the top
}  // namespace

void test_scene(platform::MicroTime, int camera, float* rate) {
  const float scale = camera == 0 ? 1.0f : 0.5f;
  for (int line = 0; line < kSize; ++line) {
    for (int column = 0; column < kSize; ++column) {
      float dl = line - kCentre, dc = column - kCentre;
      bool inside = dl * dl + dc * dc <= kRadius * kRadius;
      rate[line * kSize + column] = inside ? scale * kRate * (1 + line / float{kSize}) : 0;
    }
  }
}

}  // namespace sim
