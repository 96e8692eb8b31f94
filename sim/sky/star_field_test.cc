// Tests of the star catalogue and the stars' images.
#include "sim/sky/star_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace sim {
namespace {

TEST(StarField, CountsGrowWithMagnitudeAsInTheSky) {
  StarField field(42);
  auto brighter = [&](double m) {
    return std::count_if(field.stars().begin(), field.stars().end(),
                         [m](const Star& s) { return s.magnitude < m; });
  };
  // The catalogue spreads its 2644 stars evenly over the cumulative law, so magnitude 1.5 cuts it
  // near star 22 for whatever seed; only star 21 can fall on either side.
  EXPECT_NEAR(static_cast<double>(brighter(1.5)), 22.0, 8.0);
  EXPECT_GE(brighter(0.0), 1);
  // Two magnitudes at slope 0.52 multiply the count by 10^1.04, about 11: roughly 800 stars
  // against 73.
  EXPECT_NEAR(static_cast<double>(brighter(4.5)) / static_cast<double>(brighter(2.5)),
              std::pow(10.0, 0.52 * 2), 3.0);
  for (const Star& s : field.stars()) EXPECT_LE(s.magnitude, kFaintestMagnitude);
  StarField again(42), other(43);
  EXPECT_EQ(again.stars()[7].right_ascension, field.stars()[7].right_ascension);
  EXPECT_NE(other.stars()[7].right_ascension, field.stars()[7].right_ascension);
}

TEST(StarField, StarsLightAFewPixelsWithTheirWholeFlux) {
  StarField field(42);
  std::vector<float> rate(kCcdPixels, 0.0f);
  // Extinction 0 removes the air mass term, so the sum below needs only magnitude and vignetting.
  field.add_stars(StarFrame{1.0, kStationLatitude}, camera_lens(0), 1000.0, 0.0, rate.data());
  // Every star above the horizon adds its flux (vignetted), spread over small stamps.
  double expected = 0;
  for (const Star& s : field.stars()) {
    SkyDirection d = pole_to_sky({1.0 - s.right_ascension, s.declination});
    // Must match the cut-off in add_stars, or low stars would count on one side only.
    if (d.elevation >= 0.5 * kDegree)
      expected += 1000.0 * std::pow(10.0, -0.4 * s.magnitude) * lens_vignetting(d);
  }
  double total = std::accumulate(rate.begin(), rate.end(), 0.0);
  EXPECT_NEAR(total / expected, 1.0, 0.01);
  auto lit = std::count_if(rate.begin(), rate.end(), [](float v) { return v > 0.0f; });
  // A stamp is 7 x 7, so a star lights at most 49 pixels.
  EXPECT_LT(lit, 60 * static_cast<long>(field.stars().size()));
  float peak = *std::max_element(rate.begin(), rate.end());
  // Even centred on a pixel at the zenith, a star leaves only about 0.495 x 0.495, or 0.245, of
  // its light there.
  EXPECT_LT(peak, 0.4 * 1000.0 * std::pow(10.0, -0.4 * -1.5));  // spread, not a single pixel
}

}  // namespace
}  // namespace sim
