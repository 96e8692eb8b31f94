// The night's substorm plan and the oval's motion.
#include "sim/sky/aurora_activity.h"

#include <algorithm>
#include <cmath>

#include "sim/sky/sky_noise.h"

namespace sim {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kNoon = 43200.0;
constexpr double kMagneticMidnightHours = 11.5;  // hours after noon: 23:30 local time
constexpr double kMinOnsetGapHours = 1.3;

struct Substorm {
  double onset;     // local seconds since 1970
  double strength;  // 0.3..1.5
  double east_km;   // where along the oval it breaks up
};

struct NightPlan {
  double activity;
  std::vector<Substorm> substorms;
};

// A night runs from noon to noon; its substorms break up between about 20:30 and 03:30,
// the first (and usually strongest) near magnetic midnight.
NightPlan plan_night(uint64_t seed, int64_t night) {
  NightPlan plan;
  plan.activity = 0.5 + 0.5 * sky_random(seed, night, 1);
  // One substorm is certain; a second and a third each hang on a draw of their own. With activity
  // 0.75 their chances are 75% and 35%.
  int wanted = 1 + (sky_random(seed, night, 2) < plan.activity ? 1 : 0) +
               (sky_random(seed, night, 3) < plan.activity - 0.4 ? 1 : 0);
  double night_start = kNoon + static_cast<double>(night) * kSecondsPerDay;
  // The first attempt has nothing to clash with, so a plan holds at least one substorm; the cap of
  // 12 ends the search when the gaps can't be met, leaving fewer than wanted.
  for (int attempt = 0; attempt < 12 && static_cast<int>(plan.substorms.size()) < wanted;
       ++attempt) {
    bool first = plan.substorms.empty();
    // 22:00 to 00:30 for the first, 20:30 to 03:30 for the others, which may precede it: the list
    // isn't sorted by time.
    double hours = first ? 10.0 + 2.5 * sky_random(seed, night, 10, attempt)
                         : 8.5 + 7.0 * sky_random(seed, night, 10, attempt);
    double onset = night_start + hours * 3600.0;
    bool clear = std::all_of(plan.substorms.begin(), plan.substorms.end(), [&](const Substorm& s) {
      return std::abs(s.onset - onset) >= kMinOnsetGapHours * 3600.0;
    });
    if (!clear) continue;
    double strength = (first ? 0.8 : 0.3) + 0.7 * sky_random(seed, night, 11, attempt);
    double east = (sky_random(seed, night, 12, attempt) - 0.5) * 600.0;
    plan.substorms.push_back({onset, strength * plan.activity * 1.4, east});
  }
  return plan;
}

double rise(double dt, double tau) { return dt < 0 ? 0.0 : 1.0 - std::exp(-dt / tau); }

// Growth peaks at 1 on the onset itself. The other phases multiply a rise by a slower decay, so
// they are 0 before onset and peak below 1: flash reaches about 0.79 some 85 s after it.
SubstormPhase phase_of(double dt) {
  SubstormPhase p;
  p.growth = dt < 0 ? std::exp(dt / 1800.0) : std::exp(-dt / 1200.0);
  p.flash = rise(dt, 30.0) * std::exp(-std::max(dt, 0.0) / 480.0);
  p.expansion = rise(dt, 240.0) * std::exp(-std::max(dt, 0.0) / 2400.0);
  p.recovery = rise(dt, 900.0) * std::exp(-std::max(dt, 0.0) / 5400.0);
  return p;
}

}  // namespace

AuroralActivity auroral_activity(uint64_t seed, double t) {
  // Floor, not truncation, keeps the hours before noon in the night that began the day before:
  // 01:00 on day 0 gives -0.46, hence night -1.
  auto night = static_cast<int64_t>(std::floor((t - kNoon) / kSecondsPerDay));
  NightPlan plan = plan_night(seed, night);
  AuroralActivity a{};
  a.night_activity = plan.activity;
  for (const Substorm& s : plan.substorms) {
    double dt = t - s.onset;
    SubstormPhase p = phase_of(dt);
    a.phase.growth += s.strength * p.growth;
    a.phase.flash += s.strength * p.flash;
    a.phase.expansion += s.strength * p.expansion;
    a.phase.recovery += s.strength * p.recovery;
    // Expansion is 0 until onset, so dt is positive here and the surge widens both ways: 1500 km
    // west after 1250 s, 800 km east after 2000 s.
    if (p.expansion > 0.01) {
      a.surges.push_back({s.east_km - std::min(1.2 * dt, 1500.0),
                          s.east_km + std::min(0.4 * dt, 800.0), 220.0 * s.strength * p.expansion});
    }
  }
  double hours = (t - kNoon - static_cast<double>(night) * kSecondsPerDay) / 3600.0;
  double m = hours - kMagneticMidnightHours;
  // Steeper before magnetic midnight than after: four hours before gives 40 + 28 * 16 = 488 km,
  // four hours after 264 km.
  double oval = 40.0 + (m < 0 ? 28.0 : 14.0) * m * m;
  double wander = 140.0 * (fractal_noise(seed ^ 0x0BA1, t / 1800.0, 2) - 0.5);
  a.equator_edge_km = oval + wander - 130.0 * a.phase.growth;
  a.span_km = 40.0 + 80.0 * fractal_noise(seed ^ 0x5BA9, t / 1200.0, 2) + 150.0 * a.phase.expansion;
  a.drift_km_per_s = (sky_random(seed, night, 20) - 0.5) * 0.8;
  return a;
}

}  // namespace sim
