// Tests of the sky scene: repeatable, physically ordered (dark outside the lens, airglow
// brighter low, green arcs over red glow), stars turning about the pole, aurora only on demand.
#include "sim/sky/sky_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sim/sky/aurora_activity.h"
#include "sim/sky/fisheye.h"
#include "sim/sky/sky_lights.h"
#include "tests/param_names.h"

namespace sim {
namespace {

using Frame = std::vector<float>;

// Hours below 12 fall on the 15th and the rest on the 14th, so evening and morning times belong to
// one night: night_time(23, 30) and night_time(1, 0) are 90 minutes apart, not 22.5 hours.
platform::MicroTime night_time(int hour, int minute, int second = 0) {
  int day = hour < 12 ? 15 : 14;  // the night of 14 to 15 February
  return platform::from_civil(2027, 2, day, hour, minute, second);
}

Frame render(const SkyScene& scene, platform::MicroTime t, FilterBand band, int camera = 0) {
  Frame rate(kCcdPixels);
  scene.render(t, band, camera, rate.data());
  return rate;
}

// Looks up the pixel's centre, hence the half added after the integer division and remainder. A
// pixel with no sky direction reports -90 degrees, so a ring that starts above the horizon leaves
// it out.
double elevation_deg(int camera, int index) {
  auto d = ccd_to_sky(camera_lens(camera), {index / kCcdColumns + 0.5, index % kCcdColumns + 0.5});
  return d ? d->elevation / kDegree : -90.0;
}

// Values of the pixels seen between two elevations (degrees).
std::vector<float> ring(const Frame& f, double low, double high, int camera = 0) {
  // The lower bound is included and the upper one excluded, so adjoining rings share no pixel.
  std::vector<float> values;
  for (int i = 0; i < kCcdPixels; ++i) {
    double e = elevation_deg(camera, i);
    if (e >= low && e < high) values.push_back(f[i]);
  }
  return values;
}

// An empty vector gives NaN, which fails the comparisons made with it instead of passing them
// unnoticed.
double mean(const std::vector<float>& v) {
  double sum = 0;
  for (float x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

float quantile(std::vector<float> v, double q) {
  auto at = v.begin() + static_cast<long>(q * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), at, v.end());
  return *at;
}

// The moment of the night when the seed's substorms drive the arcs hardest.
platform::MicroTime most_active_time(uint64_t seed) {
  // Samples 72 moments from 21:00 to 02:55 in steps of five minutes. The strict comparison keeps
  // the earliest of equally strong ones.
  platform::MicroTime best = night_time(21, 0);
  double strongest = -1;
  for (int minutes = 0; minutes < 6 * 60; minutes += 5) {
    platform::MicroTime t = night_time(21, 0) + minutes * 60 * platform::kMicrosPerSecond;
    SubstormPhase p = auroral_activity(seed, static_cast<double>(t) / 1e6).phase;
    if (p.flash + p.expansion > strongest) {
      strongest = p.flash + p.expansion;
      best = t;
    }
  }
  return best;
}

// Shared by the tests, so the sight lines and extinction factors cached in the scene are computed
// once per camera and band rather than in every test.
const SkyScene& aurora_sky() {
  static SkyScene scene{SkyOptions{}};
  return scene;
}
const SkyScene& quiet_sky() {
  static SkyScene scene{SkyOptions{kDefaultSkySeed, false, std::nullopt}};
  return scene;
}

TEST(SkyScene, SameSeedSamePictureAndNoStateBetweenCalls) {
  SkyScene other{SkyOptions{}};
  platform::MicroTime t = night_time(23, 30);
  Frame first = render(aurora_sky(), t, FilterBand::kGreen);
  // A different time, band and camera in between would expose anything a render leaves behind for
  // the next one. The comparisons are exact: the repeat reads cached geometry, while `other` has
  // to build its own.
  render(aurora_sky(), night_time(1, 0), FilterBand::kRed, 1);
  EXPECT_EQ(first, render(aurora_sky(), t, FilterBand::kGreen));
  EXPECT_EQ(first, render(other, t, FilterBand::kGreen));
  SkyScene different{SkyOptions{kDefaultSkySeed + 1, true, std::nullopt}};
  EXPECT_NE(first, render(different, t, FilterBand::kGreen));
}

TEST(SkyScene, NeverNegativeAndDarkOutsideTheLensCircle) {
  for (int camera : {0, 1}) {
    const FisheyeLens& lens = camera_lens(camera);
    for (platform::MicroTime t :
         {night_time(17, 0), night_time(23, 30), most_active_time(kDefaultSkySeed)}) {
      for (FilterBand band :
           {FilterBand::kClear, FilterBand::kGreen, FilterBand::kRed, FilterBand::kBlue}) {
        Frame f = render(aurora_sky(), t, band, camera);
        // The median keeps single bright stars from setting the reference. It must be positive for
        // the limit outside the circle to mean anything: the scattered floor is 0.002 of the mean
        // inside the circle, so it stays under 0.01 of this value while that mean is below five
        // times the zenith's.
        float zenith = quantile(ring(f, 80, 90, camera), 0.5);
        ASSERT_GT(zenith, 0.0f);
        for (int i = 0; i < kCcdPixels; ++i) {
          ASSERT_TRUE(std::isfinite(f[i]) && f[i] >= 0.0f) << "pixel " << i;
          double r = std::hypot(i / kCcdColumns + 0.5 - lens.zenith.line,
                                i % kCcdColumns + 0.5 - lens.zenith.column);
          // The four pixels of margin leave the rim of the circle unjudged.
          if (r > lens.horizon_radius + 4) {
            ASSERT_LT(f[i], 0.01f * zenith) << "pixel " << i;
          }
        }
      }
    }
  }
}

TEST(SkyScene, DarkFilterPassesNothing) {
  // Exact zeros are expected because render returns for the dark band before it adds stars or
  // raises pixels to the scattered-light floor.
  Frame f = render(aurora_sky(), most_active_time(kDefaultSkySeed), FilterBand::kDark);
  EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](float v) { return v == 0.0f; }));
}

TEST(SkyScene, AirglowBrightensTowardsTheHorizon) {
  struct Case {
    FilterBand band;
    double gain;  // least brightening of the 10-20 degree ring over the zenith
  };
  // The red line glows higher up, and broadband light suffers more extinction near the
  // horizon: both brighten less.
  for (Case c : {Case{FilterBand::kGreen, 1.5}, Case{FilterBand::kRed, 1.3},
                 Case{FilterBand::kBlue, 1.1}, Case{FilterBand::kClear, 1.2}}) {
    // Without aurora and near midnight, arcs and twilight cannot imitate the brightening. A layer
    // at 95 km seen at 15 degrees has a slant factor of about 3.3; extinction and the lens's gain
    // reduce that, so the required gains are much lower.
    Frame f = render(quiet_sky(), night_time(0, 30), c.band);
    EXPECT_GT(mean(ring(f, 10, 20)), c.gain * mean(ring(f, 75, 90))) << filter_band_name(c.band);
  }
}

TEST(SkyScene, QuietSkyHasNoAuroraWhileTheAuroralSkyHasBrightArcs) {
  platform::MicroTime t = most_active_time(kDefaultSkySeed);
  Frame quiet = render(quiet_sky(), t, FilterBand::kGreen);
  Frame active = render(aurora_sky(), t, FilterBand::kGreen);
  // The ring starts at 20 degrees because the airglow's rise near the horizon would widen the
  // quiet sky's own spread.
  std::vector<float> quiet_sky_values = ring(quiet, 20, 90), active_values = ring(active, 20, 90);
  // Stars are few and faint through the green filter: the quiet sky is airglow alone.
  EXPECT_LT(quantile(quiet_sky_values, 0.99), 1.6 * quantile(quiet_sky_values, 0.5));
  EXPECT_GT(quantile(active_values, 0.99), 5.0 * quantile(quiet_sky_values, 0.5));
}

TEST(SkyScene, GreenArcsOutshineTheRedGlowWhichLiesFurtherPoleward) {
  platform::MicroTime t = most_active_time(kDefaultSkySeed);
  Frame green = render(aurora_sky(), t, FilterBand::kGreen);
  Frame red = render(aurora_sky(), t, FilterBand::kRed);
  Frame green_quiet = render(quiet_sky(), t, FilterBand::kGreen);
  Frame red_quiet = render(quiet_sky(), t, FilterBand::kRed);
  std::vector<float> green_excess(kCcdPixels), red_excess(kCcdPixels);
  // Seed and moment are the same, so airglow, stars and Milky Way cancel in the difference and
  // what remains is the aurora as the lens and air pass it.
  for (int i = 0; i < kCcdPixels; ++i) {
    green_excess[i] = green[i] - green_quiet[i];
    red_excess[i] = red[i] - red_quiet[i];
  }
  float arc_level = quantile(green_excess, 0.995);
  double green_in_arcs = 0, red_in_arcs = 0;
  double green_line = 0, green_weight = 0, red_line = 0, red_weight = 0;
  for (int i = 0; i < kCcdPixels; ++i) {
    // The arcs are the brightest half percent of the green excess over the whole CCD. Red is
    // summed over these same pixels, so the two colours are compared along the same sight lines.
    if (green_excess[i] >= arc_level) {
      green_in_arcs += green_excess[i];
      red_in_arcs += red_excess[i];
    }
    // Sums for the mean line of each colour, weighted by its excess light.
    green_line += green_excess[i] * (i / kCcdColumns);
    green_weight += green_excess[i];
    red_line += red_excess[i] * (i / kCcdColumns);
    red_weight += red_excess[i];
  }
  EXPECT_GT(green_in_arcs, 5.0 * red_in_arcs);
  EXPECT_GT(red_weight, 0.0);
  EXPECT_LT(red_line / red_weight, green_line / green_weight);  // north is up (smaller lines)
}

// Where the stars turn: without a site about the pole at the built-in latitude; at a site
// about its own pole, north or south, at its latitude, on its sidereal time.
struct StarSkyCase {
  const char* name;
  std::optional<SkyPlace> place;
};
const StarSkyCase kStarSkies[] = {
    {"no site", std::nullopt},
    {"40 N 0 E", SkyPlace{astro::Site{40.0, 0.0, 0.0}, 0.0}},
    {"35 S 149 E", SkyPlace{astro::Site{-35.3, 149.1, 600.0}, 10.0}},
};

class StarSkyTest : public testing::TestWithParam<StarSkyCase> {};

TEST_P(StarSkyTest, StarsTurnFifteenDegreesAboutThePolePerSiderealHour) {
  const SkyScene scene{SkyOptions{kDefaultSkySeed, false, GetParam().place}};
  const double latitude =
      GetParam().place ? GetParam().place->site.latitude * kDegree : kStationLatitude;
  // The brightest star well above the horizon at both times.
  platform::MicroTime start = night_time(22, 0);
  // In a sidereal hour, about 3590 seconds, the stars turn exactly 15 degrees; in a clock hour
  // they would turn about 15.04.
  auto hour = static_cast<platform::MicroTime>(kSiderealDaySeconds / 24 * 1e6);
  auto sidereal_at = [&](platform::MicroTime t) {
    return star_frame(GetParam().place, static_cast<double>(t) / 1e6).sidereal;
  };
  // Picks the smallest magnitude, which is the brightest star. Staying above 30 degrees at both
  // times keeps it clear of the rim, so the pixel windows below remain inside the image.
  const Star* star = nullptr;
  for (const Star& s : scene.star_field().stars()) {
    bool high = true;
    for (platform::MicroTime t : {start, start + hour})
      high = high &&
             pole_to_sky({sidereal_at(t) - s.right_ascension, s.declination}, latitude).elevation >
                 30 * kDegree;
    if (high && (!star || s.magnitude < star->magnitude)) star = &s;
  }
  ASSERT_NE(star, nullptr);
  ASSERT_LT(star->magnitude, 1.5);

  // Where its light falls: the centroid around the brightest pixel near where it should be.
  auto measured = [&](platform::MicroTime t) {
    Frame f = render(scene, t, FilterBand::kClear);
    CcdPoint expected = sky_to_ccd(
        camera_lens(0),
        pole_to_sky({sidereal_at(t) - star->right_ascension, star->declination}, latitude));
    // Searches 13 by 13 pixels around the predicted place; -1 makes the first pixel the initial
    // best.
    int best = -1;
    for (int dl = -6; dl <= 6; ++dl)
      for (int dc = -6; dc <= 6; ++dc) {
        int i = (static_cast<int>(expected.line) + dl) * kCcdColumns +
                static_cast<int>(expected.column) + dc;
        if (best < 0 || f[i] > f[best]) best = i;
      }
    float background = quantile(ring(f, 20, 90), 0.5);
    EXPECT_GT(f[best], 5 * background);
    double sum = 0, line = 0, column = 0;
    for (int dl = -3; dl <= 3; ++dl)
      for (int dc = -3; dc <= 3; ++dc) {
        // Without subtracting the background, the sky in the 7 by 7 window would pull the centroid
        // towards the window's centre.
        double v = f[best + dl * kCcdColumns + dc] - background;
        sum += v;
        line += v * (best / kCcdColumns + dl + 0.5);
        column += v * (best % kCcdColumns + dc + 0.5);
      }
    // Turns the centroid back into pole angles at the same latitude, so the result can be compared
    // with the catalogue position.
    return sky_to_pole(*ccd_to_sky(camera_lens(0), {line / sum, column / sum}), latitude);
  };
  PoleAngles before = measured(start), after = measured(start + hour);
  // The remainder handles an hour angle that wraps: from 175 to -170 degrees the difference is
  // -345, which becomes 15.
  double turned = std::remainder(after.hour_angle - before.hour_angle, 2 * kPi) / kDegree;
  EXPECT_NEAR(turned, 15.0, 0.3);
  // A constant declination shows that the star circles the right pole; with a wrong latitude it
  // would drift as the star turns.
  EXPECT_NEAR(after.declination / kDegree, before.declination / kDegree, 0.3);
  EXPECT_NEAR(before.declination / kDegree, star->declination / kDegree, 0.3);
}

INSTANTIATE_TEST_SUITE_P(Places, StarSkyTest, testing::ValuesIn(kStarSkies),
                         qx_test::CaseNamedBy<&StarSkyCase::name>());

TEST(SkyScene, TwilightLiftsTheEveningSky) {
  // At 17:30 the Sun has set but still lights the sky. That light rises less towards the horizon
  // than airglow: away from the Sun, twilight_shape gives 0.8 at the zenith and about 1.24 at 15
  // degrees, a factor near 1.6.
  Frame evening = render(quiet_sky(), night_time(17, 30), FilterBand::kGreen);
  Frame night = render(quiet_sky(), night_time(23, 0), FilterBand::kGreen);
  double zenith_evening = mean(ring(evening, 75, 90)), zenith_night = mean(ring(night, 75, 90));
  EXPECT_GT(zenith_evening, 3 * zenith_night);
  // Flatter: the horizon ring gains less over the zenith than at night.
  EXPECT_LT(mean(ring(evening, 10, 20)) / zenith_evening, mean(ring(night, 10, 20)) / zenith_night);
}

TEST(SkyScene, SecondCameraSeesTheSameSkyThroughItsOwnLens) {
  platform::MicroTime t = night_time(23, 30);
  Frame zero = render(aurora_sky(), t, FilterBand::kGreen, 0);
  Frame one = render(aurora_sky(), t, FilterBand::kGreen, 1);
  EXPECT_NE(zero, one);
  double sum0 = 0, sum1 = 0;
  for (int i = 0; i < kCcdPixels; ++i) {
    sum0 += zero[i];
    sum1 += one[i];
  }
  // The lenses place the sky on different pixels, so only the total light is compared, to within
  // 15 percent.
  EXPECT_NEAR(sum1 / sum0, 1.0, 0.15);
}

}  // namespace
}  // namespace sim
