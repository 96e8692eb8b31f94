// Tests of the CCD's dark current.
#include "sim/ccd_physics.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(CcdPhysics, DarkCurrentDoublesEverySixDegrees) {
  EXPECT_NEAR(dark_current(-40.0), 0.01, 1e-12);
  EXPECT_NEAR(dark_current(0.0), 1.0, 0.05);
  for (double t : {-50.0, -30.0, -10.0})
    EXPECT_NEAR(dark_current(t + 6.0) / dark_current(t), 2.0, 1e-9);
}

}  // namespace
}  // namespace sim
