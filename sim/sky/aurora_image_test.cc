// Tests that the adaptive sampling of the arcs keeps their light and their sharp edges.
#include "sim/sky/aurora_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/clock.h"

namespace sim {
namespace {

TEST(AuroraImage, MatchesPixelByPixelComputation) {
  CameraSightLines camera = build_sight_lines(camera_lens(0));
  for (int hour : {20, 23, 1}) {
    // Hour 1 falls on the 15th, so all three times belong to one night.
    int day = hour < 12 ? 15 : 14;
    double t = static_cast<double>(platform::from_civil(2027, 2, day, hour, 30, 0)) / 1e6;
    AuroraFrame frame = aurora_at(7895, t);
    AuroraImage image = render_arcs(frame, camera);
    double sum_sampled = 0, sum_exact = 0;
    float peak = 0, worst = 0;
    for (int i = 0; i < kCcdPixels; ++i) {
      int32_t which = camera.line_of_pixel[i];
      if (which < 0) {
        ASSERT_EQ(image.green[i], 0.0f);
        continue;
      }
      const AuroraSight& s = camera.lines[which].aurora;
      // The default masks let every arc count, so this reference also catches an arc wrongly
      // dropped from a tile by arcs_in_view.
      float exact = arc_column(frame, s).green;
      sum_sampled += image.green[i];
      sum_exact += exact;
      peak = std::max(peak, exact);
      worst = std::max(worst, std::abs(image.green[i] - exact));
    }
    // Without real light the ratio below would divide by nearly nothing and the bound on the worst
    // pixel would mean little.
    ASSERT_GT(peak, 1.0f) << hour;
    EXPECT_NEAR(sum_sampled / sum_exact, 1.0, 0.02) << hour;
    EXPECT_LT(worst, 0.25f * peak) << hour;
  }
}

}  // namespace
}  // namespace sim
