// The ephemeris against astropy: the table in testdata/ (made by make_reference.py there)
// holds astropy's sun and moon at polar, northern, mid-latitude and southern sites over
// several seasons, and the dusk and dawn of chosen nights.
#include "astro/ephemeris.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "astro/sun_times.h"

namespace astro {
namespace {

// The reference table is read into memory and the ephemeris and night search are checked against
// it row by row. Positions and nights refer to their site by name, and the tests look the
// coordinates up in the map. Both tests first check the number of rows, then compare each row
// within a tolerance and record the largest difference as a test property.
struct Reference {
  std::map<std::string, Site> sites;
  struct Position {
    std::string site;
    UtSeconds t;
    double sun_alt, sun_az, moon_alt, moon_az, moon_lit;
  };
  std::vector<Position> positions;
  struct NightTimes {
    std::string site;
    UtSeconds noon;
    double angle;
    std::string dusk, dawn;  // seconds, "dark" (already at noon) or "-" (none)
  };
  std::vector<NightTimes> nights;
};

// Each line starts with its kind and a site name, and the remaining words depend on the kind. A
// line of another kind is skipped without complaint, so the row counts checked in the tests are
// what reveal lost rows.
Reference read_reference() {
  Reference ref;
  std::ifstream in(QX_SOURCE_DIR "/astro/testdata/astropy_reference.txt");
  // A function that returns a value cannot use ASSERT, so a missing file is recorded as a failure
  // here and an empty table goes back; the row count check then ends the test.
  EXPECT_TRUE(in) << "reference table missing";
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, site;
    words >> kind >> site;
    if (kind == "site") {
      Site s;
      words >> s.latitude >> s.longitude >> s.elevation;
      ref.sites[site] = s;
    } else if (kind == "position") {
      Reference::Position p{site, 0, 0, 0, 0, 0, 0};
      words >> p.t >> p.sun_alt >> p.sun_az >> p.moon_alt >> p.moon_az >> p.moon_lit;
      ref.positions.push_back(p);
    } else if (kind == "night") {
      Reference::NightTimes n{site, 0, 0, "", ""};
      words >> n.noon >> n.angle >> n.dusk >> n.dawn;
      ref.nights.push_back(n);
    }
  }
  return ref;
}

// Degrees between two azimuths, the short way round.
double azimuth_difference(double a, double b) {
  // Adding 540 (360 + 180) keeps the fmod argument positive for azimuths from 0 to 360 and centres
  // the result on 180. For 359.9 and 0.2 the sum is 899.7, the remainder 179.7, and the answer 0.3
  // rather than 359.7.
  double d = std::fabs(std::fmod(a - b + 540.0, 360.0) - 180.0);
  return d;
}

TEST(EphemerisTest, SunAndMoonAsAstropyHasThemWithinATenthOfADegree) {
  const Reference ref = read_reference();
  ASSERT_EQ(ref.positions.size(), 30u);
  double worst_sun = 0, worst_moon = 0, worst_lit = 0;
  for (const auto& p : ref.positions) {
    // A position whose site has no line of its own makes at() throw, which fails the test instead
    // of using a site at 0, 0.
    const Site& site = ref.sites.at(p.site);
    SCOPED_TRACE(p.site + " at " + std::to_string(p.t));
    const Horizontal sun = sun_position(site, p.t);
    const Horizontal moon = moon_position(site, p.t);
    EXPECT_NEAR(sun.altitude, p.sun_alt, 0.1);
    EXPECT_NEAR(moon.altitude, p.moon_alt, 0.1);
    // Azimuth, as a distance along the sky.
    EXPECT_LE(azimuth_difference(sun.azimuth, p.sun_az) * std::cos(p.sun_alt * M_PI / 180), 0.1);
    // Azimuth circles shrink with altitude: at 60 degrees up, 0.15 degrees of azimuth is only
    // 0.075 along the sky and passes.
    EXPECT_LE(azimuth_difference(moon.azimuth, p.moon_az) * std::cos(p.moon_alt * M_PI / 180), 0.1);
    EXPECT_NEAR(moon_illumination(p.t), p.moon_lit, 0.01);
    worst_sun = std::max(worst_sun, std::fabs(sun.altitude - p.sun_alt));
    worst_moon = std::max(worst_moon, std::fabs(moon.altitude - p.moon_alt));
    worst_lit = std::max(worst_lit, std::fabs(moon_illumination(p.t) - p.moon_lit));
  }
  RecordProperty("largest_sun_altitude_difference", std::to_string(worst_sun));
  RecordProperty("largest_moon_altitude_difference", std::to_string(worst_moon));
  RecordProperty("largest_moon_lit_difference", std::to_string(worst_lit));
}

// The moon is kept for the instants and sites asked last: asked again, at another site at
// the same instant, or after more instants than are kept, it is the moon of what was asked.
// (Within a billionth of a degree: libnova reuses its nutation for nearby instants, so the
// last bits of its answers depend on what it was asked before.) Asked again at once, and
// again after the seconds 4096 and 8192 later (which take the same places in the table
// of known answers), at two sites.
TEST(EphemerisTest, TheSunAndMoonAskedAgainAreTheOnesOfWhatWasAsked) {
  const Reference ref = read_reference();
  const Site north = ref.sites.begin()->second;
  const Site south = ref.sites.rbegin()->second;
  ASSERT_NE(north, south);
  struct Asked {
    Horizontal north, south, sun_north, sun_south;
    double lit;
  };
  auto ask = [&](UtSeconds t) {
    return Asked{moon_position(north, t), moon_position(south, t), sun_position(north, t),
                 sun_position(south, t), moon_illumination(t)};
  };
  std::vector<Asked> first;
  for (const auto& p : ref.positions) first.push_back(ask(p.t));
  constexpr double kSame = 1e-9;
  for (int round = 0; round < 3; ++round) {
    if (round == 2)
      for (const auto& p : ref.positions)
        for (UtSeconds later : {4096, 8192}) ask(p.t + later);
    for (size_t i = 0; i < ref.positions.size(); ++i) {
      const UtSeconds t = ref.positions[i].t;
      SCOPED_TRACE(std::to_string(t) + " round " + std::to_string(round));
      EXPECT_GT(std::fabs(first[i].north.altitude - first[i].south.altitude), 1);
      EXPECT_GT(std::fabs(first[i].sun_north.altitude - first[i].sun_south.altitude), 1);
      EXPECT_NEAR(moon_position(south, t).altitude, first[i].south.altitude, kSame);
      EXPECT_NEAR(moon_position(north, t).azimuth, first[i].north.azimuth, kSame);
      EXPECT_NEAR(moon_position(north, t).altitude, first[i].north.altitude, kSame);
      EXPECT_NEAR(sun_position(south, t).altitude, first[i].sun_south.altitude, kSame);
      EXPECT_NEAR(sun_position(north, t).azimuth, first[i].sun_north.azimuth, kSame);
      EXPECT_NEAR(moon_illumination(t), first[i].lit, kSame);
      EXPECT_GT(std::fabs(moon_illumination(t + 6 * 3600) - first[i].lit), 1e-3);
      EXPECT_GT(std::fabs(sun_position(north, t + 4 * 3600).azimuth - first[i].sun_north.azimuth),
                10);
    }
  }
}

// A night's times within a minute of astropy's, and the same "never" answers.
TEST(EphemerisTest, DuskAndDawnAsAstropyHasThem) {
  const Reference ref = read_reference();
  ASSERT_EQ(ref.nights.size(), 9u);
  double worst = 0;
  // Takes only times in seconds: stod throws on "dark" and "-", so the callers sort those words
  // out first.
  auto near = [&worst](UtSeconds ours, const std::string& theirs) {
    EXPECT_NEAR(double(ours), std::stod(theirs), 60);
    worst = std::max(worst, std::fabs(double(ours) - std::stod(theirs)));
  };
  for (const auto& n : ref.nights) {
    SCOPED_TRACE(n.site + " after " + std::to_string(n.noon) + " at " + std::to_string(n.angle));
    const Night night = night_after(ref.sites.at(n.site), n.angle, n.noon);
    EXPECT_EQ(night.dark_at_noon, n.dusk == "dark");
    // Both words mean no dusk time; the check of dark_at_noon above is what tells them apart.
    if (n.dusk == "dark" || n.dusk == "-") {
      EXPECT_FALSE(night.dusk);
    } else {
      // Stops the test before an empty optional is dereferenced, which also leaves the remaining
      // nights unchecked.
      ASSERT_TRUE(night.dusk);
      near(*night.dusk, n.dusk);
    }
    // night_after returns before looking for a dawn when the sun never gets down to the angle, so
    // a row with "-" for dusk needs "-" here too.
    if (n.dawn == "-") {
      EXPECT_FALSE(night.dawn);
    } else {
      ASSERT_TRUE(night.dawn);
      near(*night.dawn, n.dawn);
    }
  }
  RecordProperty("largest_time_difference_seconds", std::to_string(worst));
}

// Nights asked again, in another order and among more questions than are kept (the
// same site and noon at other angles, the same angle a day later), are each the night
// a fresh thread works out for that question.
TEST(EphemerisTest, NightsAskedAgainAreTheirOwnNights) {
  const Reference ref = read_reference();
  struct Question {
    Site site;
    double angle;
    UtSeconds noon;
  };
  std::vector<Question> questions;
  for (const auto& n : ref.nights)
    for (double angle : {n.angle, n.angle - 6.0})
      for (UtSeconds noon : {n.noon, n.noon + 86400})
        questions.push_back({ref.sites.at(n.site), angle, noon});
  auto same = [](const Night& a, const Night& b) {
    return a.dusk == b.dusk && a.dawn == b.dawn && a.dark_at_noon == b.dark_at_noon;
  };
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < questions.size(); ++i) {
      const Question& q = questions[round == 0 ? i : questions.size() - 1 - i];
      SCOPED_TRACE(std::to_string(q.noon) + " at " + std::to_string(q.angle));
      Night fresh;
      std::thread([&] { fresh = night_after(q.site, q.angle, q.noon); }).join();
      EXPECT_TRUE(same(night_after(q.site, q.angle, q.noon), fresh));
    }
  }
}

// The mean sidereal time at Greenwich at the J2000.0 epoch (2000-01-01 12:00 UT) is
// 280.46061837 degrees; it gains 0.98565 degrees a day on the sun, and a site's is its
// longitude further east.
TEST(EphemerisTest, LocalSiderealTimeFromTheEpochAndTheLongitude) {
  const UtSeconds j2000 = 946728000;
  EXPECT_NEAR(local_sidereal_degrees(Site{0, 0, 0}, j2000), 280.46061837, 1e-4);
  EXPECT_NEAR(local_sidereal_degrees(Site{78.15, 16.04, 520}, j2000), 296.50061837, 1e-4);
  EXPECT_NEAR(local_sidereal_degrees(Site{-35.3, -149.1, 0}, j2000), 131.36061837, 1e-4);
  EXPECT_NEAR(local_sidereal_degrees(Site{0, 0, 0}, j2000 + 86400), 281.44626573, 1e-4);
}

}  // namespace
}  // namespace astro
