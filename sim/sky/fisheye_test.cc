// Tests of the fisheye projection and the station's sky frame.
#include "sim/sky/fisheye.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sim {
namespace {

TEST(Fisheye, ZenithInTheMiddleNorthUpEastLeftHorizonOnTheCircle) {
  const FisheyeLens& lens = camera_lens(0);
  CcdPoint zenith = sky_to_ccd(lens, {kPi / 2, 0.0});
  EXPECT_NEAR(zenith.line, 256.0, 1e-9);
  EXPECT_NEAR(zenith.column, 256.0, 1e-9);
  CcdPoint north = sky_to_ccd(lens, {0.0, 0.0});
  EXPECT_NEAR(north.line, 256.0 - lens.horizon_radius, 1e-9);
  CcdPoint east = sky_to_ccd(lens, {0.0, kPi / 2});
  EXPECT_NEAR(east.column, 256.0 - lens.horizon_radius, 1e-9);
  EXPECT_FALSE(ccd_to_sky(lens, {256.0, 256.0 + lens.horizon_radius + 1}));
  EXPECT_FALSE(ccd_to_sky(lens, {0.5, 0.5}));  // the corners see nothing
}

TEST(Fisheye, SkyToCcdAndBackAgreeForBothLenses) {
  for (int camera : {0, 1}) {
    // The elevations stop short of 90 degrees because at the zenith the radius is 0 and the
    // azimuth cannot be recovered from the point.
    for (double e : {5.0, 30.0, 60.0, 89.0}) {
      for (double a : {0.0, 45.0, 135.0, 270.0, 350.0}) {
        auto back = ccd_to_sky(camera_lens(camera),
                               sky_to_ccd(camera_lens(camera), {e * kDegree, a * kDegree}));
        ASSERT_TRUE(back);
        EXPECT_NEAR(back->elevation / kDegree, e, 1e-9);
        // The remainder folds the difference into -180 to 180 degrees, so an azimuth that comes
        // back as just under 360 still matches 0.
        EXPECT_NEAR(std::remainder(back->azimuth / kDegree - a, 360.0), 0.0, 1e-7);
      }
    }
  }
}

TEST(Fisheye, CelestialPoleStandsAtTheStationLatitudeInTheNorth) {
  // At declination 90 degrees the hour angle drops out, so the arbitrary 1.234 must not move the
  // pole.
  SkyDirection pole = pole_to_sky({1.234, kPi / 2});
  EXPECT_NEAR(pole.elevation, kStationLatitude, 1e-9);
  EXPECT_NEAR(std::remainder(pole.azimuth, 2 * kPi), 0.0, 1e-9);
  // A star on the meridian south of the zenith, then six hours later in the west.
  SkyDirection south = pole_to_sky({0.0, 0.0});
  EXPECT_NEAR(south.elevation, kPi / 2 - kStationLatitude, 1e-9);
  EXPECT_NEAR(south.azimuth, kPi, 1e-9);
  // Six hours are a quarter turn of hour angle, which puts a star on the celestial equator due
  // west, at azimuth 270 degrees.
  EXPECT_NEAR(pole_to_sky({kPi / 2, 0.0}).azimuth, 1.5 * kPi, 1e-9);
  PoleAngles back = sky_to_pole(pole_to_sky({0.7, 0.3}));
  EXPECT_NEAR(back.hour_angle, 0.7, 1e-9);
  EXPECT_NEAR(back.declination, 0.3, 1e-9);
}

}  // namespace
}  // namespace sim
