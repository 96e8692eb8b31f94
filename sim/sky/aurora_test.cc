// Tests of the aurora: curtains seen along and across the field, the oval's course through
// the night, substorm brightening, repeatability.
#include "sim/sky/aurora.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "sim/sky/aurora_activity.h"

namespace sim {
namespace {

constexpr uint64_t kSeed = 99;

double local_seconds(int hour, int minute) {
  int day = hour < 12 ? 15 : 14;
  return static_cast<double>(platform::from_civil(2027, 2, day, hour, minute, 0)) / 1e6;
}

float brightest_curtain(const AuroraFrame& f) {
  float peak = 0;
  for (const AuroraArc& arc : f.arcs) peak = std::max(peak, arc.peak_curtain_kr);
  return peak;
}

// One straight, even curtain of 10 kR, no rays, its foot `north_km` north of the station.
AuroraFrame curtain_at(float north_km) {
  AuroraFrame f;
  AuroraArc arc;
  arc.north_km = north_km;
  arc.width_km = 3.0f;
  arc.along.assign(kArcSamples, ArcSample{0.0f, 10.0f, 0.0f});
  arc.peak_curtain_kr = 10.0f;
  f.arcs.push_back(arc);
  return f;
}

AuroraColumn seen(const AuroraFrame& f, double elevation_deg, double azimuth_deg) {
  AuroraSight s = aurora_sight({elevation_deg * kDegree, azimuth_deg * kDegree});
  return arc_column(f, s);
}

TEST(Aurora, CurtainIsBrightestSeenAlongTheFieldAndAbsentFarFromIt) {
  // Field lines lean 12 degrees south with height: the one through the station passes
  // the reference altitude this far south.
  const float station_field_line =
      -static_cast<float>(kArcReferenceAltitudeKm * std::tan(12 * kDegree));
  // Up the field lines (the magnetic zenith) through a curtain on them: the whole column.
  EXPECT_NEAR(seen(curtain_at(station_field_line), 78.0, 180.0).green, 10.0, 0.6);
  // A curtain overhead is crossed at a slant straight up, on a longer path along it.
  AuroraFrame overhead = curtain_at(0.0f);
  float zenith = seen(overhead, 90.0, 0.0).green;
  EXPECT_GT(zenith, 4.0f);
  EXPECT_LT(zenith, 10.0f);
  EXPECT_GT(seen(overhead, 45.0, 90.0).green, zenith);
  EXPECT_LT(seen(overhead, 30.0, 0.0).green, 0.01f);    // well north of it
  EXPECT_LT(seen(overhead, 30.0, 180.0).green, 0.01f);  // well south
  // Its 630.0 nm is a small part.
  AuroraColumn c = seen(overhead, 90.0, 0.0);
  EXPECT_GT(c.red, 0.0f);
  EXPECT_LT(c.red, 0.1f * c.green);
}

TEST(Aurora, TheOvalStandsNorthInTheEveningAndOverheadNearMidnight) {
  for (uint64_t seed : {kSeed, uint64_t{7}, uint64_t{12345}}) {
    double evening = auroral_activity(seed, local_seconds(19, 30)).equator_edge_km;
    double midnight = auroral_activity(seed, local_seconds(23, 30)).equator_edge_km;
    EXPECT_GT(evening, midnight + 200.0) << seed;
    EXPECT_LT(std::abs(midnight), 250.0) << seed;
  }
}

TEST(Aurora, EveryNightHasASubstormThatBrightensTheArcs) {
  for (uint64_t seed : {kSeed, uint64_t{7}, uint64_t{12345}}) {
    double onset = 0, strongest = 0;
    for (double t = local_seconds(20, 30); t < local_seconds(3, 30); t += 60) {
      double flash = auroral_activity(seed, t).phase.flash;
      if (flash > strongest) {
        strongest = flash;
        onset = t;
      }
    }
    ASSERT_GT(strongest, 0.2) << seed;
    float before = brightest_curtain(aurora_at(seed, onset - 40 * 60));
    float after = brightest_curtain(aurora_at(seed, onset));
    EXPECT_GT(after, 3.0f * before) << seed;
    EXPECT_GT(after, 10.0f) << seed;
  }
}

TEST(Aurora, RepeatableAndSmoothInTime) {
  double t = local_seconds(23, 0);
  AuroraFrame a = aurora_at(kSeed, t), b = aurora_at(kSeed, t);
  ASSERT_EQ(a.arcs.size(), b.arcs.size());
  double moved_second = 0, moved_minutes = 0;
  AuroraFrame next = aurora_at(kSeed, t + 1), later = aurora_at(kSeed, t + 600);
  for (size_t i = 0; i < a.arcs.size(); ++i) {
    EXPECT_EQ(a.arcs[i].north_km, b.arcs[i].north_km);
    EXPECT_EQ(a.arcs[i].along[700].curtain_kr, b.arcs[i].along[700].curtain_kr);
    moved_second =
        std::max(moved_second, double{std::abs(next.arcs[i].north_km - a.arcs[i].north_km)});
    moved_minutes =
        std::max(moved_minutes, double{std::abs(later.arcs[i].north_km - a.arcs[i].north_km)});
  }
  EXPECT_LT(moved_second, 1.0);
  EXPECT_GT(moved_minutes, 5.0);
}

}  // namespace
}  // namespace sim
