// The auroral arcs of one moment as a camera sees them: green (557.7 nm) and red (630.0 nm)
// column brightness of the curtains for every pixel. Computed exactly on every other pixel of every
// other line, and exactly again wherever those samples bend away from a straight line; smooth
// stretches are interpolated, which cuts the cost without blurring arcs or rays.
#pragma once

#include <vector>

#include "sim/sky/aurora.h"
#include "sim/sky/sight_lines.h"

namespace sim {

struct AuroraImage {
  std::vector<float> green;  // kR per pixel (kCcdPixels), 0 outside the circle
  std::vector<float> red;
};

AuroraImage render_arcs(const AuroraFrame& frame, const CameraSightLines& camera);

}  // namespace sim
