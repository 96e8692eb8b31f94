// Crossing search: samples every ten minutes, a look into each dip or peak between
// samples (so a short night near the end of the midnight sun is not stepped over), then
// bisection to the second.
#include "astro/sun_times.h"

namespace astro {

namespace {

constexpr int64_t kSampleStep = 600;
constexpr int64_t kDay = 86400;

// The sun's altitude, negated when looking for a rise, so the search is always for a dip.
struct Depth {
  const Site& site;
  double angle;
  bool dip;
  double operator()(UtSeconds t) const {
    double a = sun_position(site, t).altitude - angle;
    return dip ? a : -a;
  }
  bool reached(UtSeconds t) const {
    double a = (*this)(t);
    return dip ? a <= 0 : a < 0;
  }
};

// The lowest point of `depth` between `a` and `c`, where it is lower at `b` than at both ends.
UtSeconds lowest_between(const Depth& depth, UtSeconds a, UtSeconds c) {
  while (c - a > 2) {
    UtSeconds m1 = a + (c - a) / 3, m2 = c - (c - a) / 3;
    if (depth(m1) < depth(m2)) {
      c = m2;
    } else {
      a = m1;
    }
  }
  return depth(a + 1) < depth(a) ? a + 1 : a;
}

// The first second in (a, b] that reaches, given that `a` does not and `b` does.
UtSeconds first_reaching(const Depth& depth, UtSeconds a, UtSeconds b) {
  while (b - a > 1) {
    UtSeconds m = a + (b - a) / 2;
    if (depth.reached(m)) {
      b = m;
    } else {
      a = m;
    }
  }
  return b;
}

}  // namespace

std::optional<UtSeconds> next_sun_crossing(const Site& site, double angle, bool dip, UtSeconds from,
                                           int64_t within) {
  const Depth depth{site, angle, dip};
  if (depth.reached(from)) return from;
  const UtSeconds end = from + within;
  UtSeconds before = from, at = from;
  double d_before = depth(from), d_at = d_before;
  for (UtSeconds next = from + kSampleStep;; next += kSampleStep) {
    if (next > end) next = end;
    double d_next = depth(next);
    // A dip around the last sample that reaches while no sample does.
    if (at > before && d_at < d_before && d_at < d_next) {
      UtSeconds low = lowest_between(depth, before, next);
      if (depth.reached(low)) return first_reaching(depth, before, low);
    }
    if (depth.reached(next)) return first_reaching(depth, at, next);
    if (next == end) return std::nullopt;
    before = at;
    d_before = d_at;
    at = next;
    d_at = d_next;
  }
}

Night night_after(const Site& site, double angle, UtSeconds noon) {
  Night night;
  const UtSeconds next_noon = noon + kDay;
  UtSeconds dark_from = noon;
  if (Depth{site, angle, true}.reached(noon)) {
    night.dark_at_noon = true;
  } else {
    night.dusk = next_sun_crossing(site, angle, true, noon, kDay);
    if (!night.dusk) return night;
    dark_from = *night.dusk;
  }
  night.dawn = next_sun_crossing(site, angle, false, dark_from, next_noon - dark_from);
  return night;
}

}  // namespace astro
