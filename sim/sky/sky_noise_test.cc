// Tests of the sky's noise helpers.
#include "sim/sky/sky_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sim {
namespace {

// Checks the noise by its properties, such as range, continuity and agreement between row and
// point sampling, and fast_exp against std::exp.
TEST(SkyNoise, RepeatableSmoothAndInRange) {
  EXPECT_EQ(sky_hash(1, 2, 3), sky_hash(1, 2, 3));
  EXPECT_NE(sky_hash(1, 2, 3), sky_hash(1, 3, 2));
  EXPECT_NE(sky_hash(1, 2, 3), sky_hash(2, 2, 3));
  for (double x = -5.0; x < 5.0; x += 0.013) {
    double v = fractal_noise(9, x, 0.5 * x, 3);
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
    // Smoothstep's slope is at most 1.5, so a step of 0.001 moves the noise by no more than about
    // 0.0015.
    EXPECT_LT(std::abs(value_noise(9, x + 0.001) - value_noise(9, x)), 0.01);
  }
  EXPECT_DOUBLE_EQ(value_noise(9, 4.0), sky_random(9, 4));
}

TEST(SkyNoise, RowsMatchPointSamples) {
  std::vector<double> row(300), fractal(300);
  // Runs from x = -3.7 to 11.25, about 20 samples per cell, covering negative cells and column
  // reuse.
  value_noise_row(5, -3.7, 0.05, 2.2, 300, row.data());
  fractal_noise_row(5, -3.7, 0.05, 2.2, 3, 300, fractal.data());
  for (int k = 0; k < 300; ++k) {
    EXPECT_NEAR(row[k], value_noise(5, -3.7 + k * 0.05, 2.2), 1e-12);
    EXPECT_NEAR(fractal[k], fractal_noise(5, -3.7 + k * 0.05, 2.2, 3), 1e-12);
  }
}

TEST(SkyNoise, FastExpFollowsExp) {
  // Stays above the cutoff at -87, below which the result is exactly 0.
  for (float x = -80.0f; x <= 0.0f; x += 0.37f) EXPECT_NEAR(fast_exp(x) / std::exp(x), 1.0, 1e-4);
  EXPECT_EQ(fast_exp(-100.0f), 0.0f);
}

}  // namespace
}  // namespace sim
