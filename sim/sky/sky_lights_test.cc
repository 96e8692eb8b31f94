// The sun and the moon of the scene at a site: twilight by the season (the midnight sun, the
// polar noon), the moon a saturating disc where the ephemeris puts it, its light over the
// whole sky growing with its phase, moving across the field; no site: the dark-season day.
#include "sim/sky/sky_lights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/sky/sky_atmosphere.h"
#include "sim/sky/sky_scene.h"

namespace sim {
namespace {

const SkyPlace kTromso{astro::Site{69.65, 18.96, 100}, 2};
const SkyPlace kSvalbard{astro::Site{78.148, 16.043, 520}, 1};

double local_seconds(int year, int month, int day, int hour) {
  return static_cast<double>(platform::from_civil(year, month, day, hour, 0, 0) /
                             platform::kMicrosPerSecond);
}

struct Picture {
  std::vector<float> rate = std::vector<float>(kCcdPixels);
  double median_sky() const {
    std::vector<float> inside;
    for (int i = 0; i < kCcdPixels; ++i)
      if (ccd_to_sky(camera_lens(0), {i / kCcdColumns + 0.5, i % kCcdColumns + 0.5}))
        inside.push_back(rate[i]);
    std::nth_element(inside.begin(), inside.begin() + inside.size() / 2, inside.end());
    return inside[inside.size() / 2];
  }
  CcdPoint brightest() const {
    int i = static_cast<int>(std::max_element(rate.begin(), rate.end()) - rate.begin());
    return {i / kCcdColumns + 0.5, i % kCcdColumns + 0.5};
  }
};

Picture render(const std::optional<SkyPlace>& place, double seconds) {
  Picture p;
  SkyScene(SkyOptions{kDefaultSkySeed, false, place})
      .render(static_cast<platform::MicroTime>(seconds) * platform::kMicrosPerSecond,
              FilterBand::kClear, 0, p.rate.data());
  return p;
}

TEST(SkyLightsTest, WithoutASiteTheDarkSeasonDayAndNoMoon) {
  const double t = local_seconds(2026, 6, 21, 0);
  const SkyLights lights = sky_lights(std::nullopt, t);
  EXPECT_EQ(lights.sun.elevation, sun_direction(t).elevation);
  EXPECT_FALSE(lights.moon);
}

TEST(SkyLightsTest, TwilightFollowsTheSeasonAtTheSite) {
  // Midnight in June at Tromso (the sun up) against the no-site scene's dark midnight.
  const double june_midnight = local_seconds(2026, 6, 21, 0);
  EXPECT_GT(sky_lights(kTromso, june_midnight).sun.elevation, 0);
  EXPECT_GT(render(kTromso, june_midnight).median_sky(),
            100 * render(std::nullopt, june_midnight).median_sky());
  // Noon in December at Svalbard (12 degrees down) against the no-site scene's daylight.
  const double december_noon = local_seconds(2026, 12, 21, 12);
  EXPECT_LT(sky_lights(kSvalbard, december_noon).sun.elevation, -11 * kDegree);
  EXPECT_LT(100 * render(kSvalbard, december_noon).median_sky(),
            render(std::nullopt, december_noon).median_sky());
}

// Hours of the winter at Tromso in the dark: the first with the moon high and nearly full,
// and the first with it as high at about a quarter.
struct MoonHours {
  double full = 0, quarter = 0;
};
MoonHours moon_hours() {
  MoonHours h;
  for (double t = local_seconds(2026, 11, 1, 0);
       t < local_seconds(2027, 1, 1, 0) && !(h.full && h.quarter); t += 2 * 3600) {
    const SkyLights l = sky_lights(kTromso, t);
    if (l.sun.elevation > -18 * kDegree || l.moon->direction.elevation < 25 * kDegree) continue;
    if (!h.full && l.moon->lit > 0.9) h.full = t;
    if (!h.quarter && l.moon->lit > 0.3 && l.moon->lit < 0.6) h.quarter = t;
  }
  return h;
}

TEST(SkyLightsTest, TheMoonIsABrightDiscWhereItStandsAndLightsTheSkyByItsPhase) {
  const MoonHours hours = moon_hours();
  ASSERT_TRUE(hours.full && hours.quarter);
  const Picture full = render(kTromso, hours.full);
  const Picture later = render(kTromso, hours.full + 3600);
  for (const auto& [picture, t] :
       {std::pair{&full, hours.full}, std::pair{&later, hours.full + 3600}}) {
    const CcdPoint moon = sky_to_ccd(camera_lens(0), sky_lights(kTromso, t).moon->direction);
    const CcdPoint seen = picture->brightest();
    EXPECT_NEAR(seen.line, moon.line, 2.0);
    EXPECT_NEAR(seen.column, moon.column, 2.0);
    // Far brighter than anything else in the sky: it saturates any exposure.
    EXPECT_GT(*std::max_element(picture->rate.begin(), picture->rate.end()), 1e5);
  }
  const CcdPoint a = full.brightest(), b = later.brightest();
  EXPECT_GT(std::hypot(a.line - b.line, a.column - b.column), 5.0)
      << "the moon moves across the field";
  EXPECT_GT(full.median_sky(), 1.5 * render(kTromso, hours.quarter).median_sky());
}

}  // namespace
}  // namespace sim
