// Tests of air mass, layer geometry and the Sun's course.
#include "sim/sky/sky_atmosphere.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace sim {
namespace {

// The division by 1e6 turns microseconds into seconds. The date has no influence on the Sun here,
// since sun_direction keeps only the time of day.
double local_seconds(int hour, int minute) {
  return static_cast<double>(platform::from_civil(2027, 2, 14, hour, minute, 0)) / 1e6;
}

TEST(SkyAtmosphere, PathsGrowTowardsTheHorizon) {
  EXPECT_NEAR(airmass(kPi / 2), 1.0, 1e-3);
  EXPECT_NEAR(layer_slant_factor(kPi / 2, 95.0), 1.0, 1e-9);
  EXPECT_NEAR(layer_ground_distance_km(kPi / 2, 95.0), 0.0, 1e-6);
  double previous_mass = 0, previous_slant = 0;
  // The elevations must fall from step to step and end at 0, because the checks after the loop
  // read the last values as those of the horizon.
  for (double e : {80.0, 45.0, 20.0, 10.0, 2.0, 0.0}) {
    double mass = airmass(e * kDegree), slant = layer_slant_factor(e * kDegree, 95.0);
    EXPECT_GT(mass, previous_mass);
    EXPECT_GT(slant, previous_slant);
    previous_mass = mass;
    previous_slant = slant;
  }
  EXPECT_NEAR(previous_mass, 38.0, 1.0);  // at the horizon
  EXPECT_NEAR(previous_slant, 5.8, 0.2);  // van Rhijn at 95 km
  // The horizon distance of a 115 km layer: about 1200 km.
  EXPECT_NEAR(layer_ground_distance_km(0.0, 115.0), 1200.0, 30.0);
}

TEST(SkyAtmosphere, TheSunSetsInTheAfternoonAndTheNightIsDark) {
  EXPECT_GT(sun_direction(local_seconds(12, 0)).elevation, 0.0);
  EXPECT_LT(sun_direction(local_seconds(17, 0)).elevation, 0.0);
  EXPECT_LT(sun_direction(local_seconds(19, 0)).elevation, -12 * kDegree);
  // At midnight the Sun stands at the latitude of 65 degrees less 90, less a further 10 for its
  // declination: 35 degrees below the horizon.
  EXPECT_LT(sun_direction(local_seconds(0, 0)).elevation, -30 * kDegree);
  EXPECT_GT(twilight_ratio(sun_direction(local_seconds(17, 0)).elevation), 10.0);
  EXPECT_LT(twilight_ratio(sun_direction(local_seconds(23, 0)).elevation), 1e-3);
  double previous = 0;
  // Whole-degree steps land on each table point from -24 to 5 degrees, so a kink that made the
  // brightness fall would show.
  for (double e = -30; e <= 10; e += 1) {
    EXPECT_GT(twilight_ratio(e * kDegree), previous);
    previous = twilight_ratio(e * kDegree);
  }
}

}  // namespace
}  // namespace sim
