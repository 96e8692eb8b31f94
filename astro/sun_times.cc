// Crossing search: no altitude changes faster than the sky turns, so from a sample some
// degrees short of the angle the search steps as far as the sun cannot get there sooner
// (at least half a minute), then bisects the last step to the second. The latest nights
// worked out are kept.
#include "astro/sun_times.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace astro {

namespace {

// Degrees a second the sky turns (once a sidereal day), with room for the sun's own motion.
constexpr double kFastestDegreesPerSecond = 1.01 * 360.0 / 86164.1;
constexpr int64_t kShortestStep = 30;
constexpr int64_t kDay = 86400;

// How far the sun is short of the angle: its altitude above it when looking for a dip,
// below it when looking for a rise; reached at 0 (dip) or below 0 (rise).
struct Distance {
  const Site& site;
  double angle;
  bool dip;
  double operator()(UtSeconds t) const {
    double a = sun_position(site, t).altitude - angle;
    return dip ? a : -a;
  }
  bool reached(double d) const { return dip ? d <= 0 : d < 0; }
  bool reached_at(UtSeconds t) const { return reached((*this)(t)); }
};

// The first second in (a, b] that reaches, given that `a` does not and `b` does.
UtSeconds first_reaching(const Distance& distance, UtSeconds a, UtSeconds b) {
  while (b - a > 1) {
    UtSeconds m = a + (b - a) / 2;
    if (distance.reached_at(m)) {
      b = m;
    } else {
      a = m;
    }
  }
  return b;
}

Night worked_night_after(const Site& site, double angle, UtSeconds noon) {
  Night night;
  const UtSeconds next_noon = noon + kDay;
  UtSeconds dark_from = noon;
  if (Distance{site, angle, true}.reached_at(noon)) {
    night.dark_at_noon = true;
  } else {
    night.dusk = next_sun_crossing(site, angle, true, noon, kDay);
    if (!night.dusk) return night;
    dark_from = *night.dusk;
  }
  night.dawn = next_sun_crossing(site, angle, false, dark_from, next_noon - dark_from);
  return night;
}

// The latest nights worked out, looked up by the exact bits of what was asked: a night's
// search takes some dozens of the sun's places, and the sun command asks for the same few
// nights (its angles after tonight's noon) at every call. Per thread, as the sun's places.
class KnownNights {
 public:
  template <typename Work>
  Night get(const Site& site, double angle, UtSeconds noon, Work work) {
    const Key key{std::bit_cast<uint64_t>(site.latitude), std::bit_cast<uint64_t>(site.longitude),
                  std::bit_cast<uint64_t>(site.elevation), std::bit_cast<uint64_t>(angle), noon};
    for (const Entry& e : entries_)
      if (e.known && e.key == key) return e.night;
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % kSlots;
    e = Entry{key, work(), true};
    return e.night;
  }

 private:
  static constexpr size_t kSlots = 16;
  struct Key {
    uint64_t latitude, longitude, elevation, angle;
    UtSeconds noon;
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    Key key{};
    Night night;
    bool known = false;
  };
  std::array<Entry, kSlots> entries_{};
  size_t next_ = 0;
};

}  // namespace

std::optional<UtSeconds> next_sun_crossing(const Site& site, double angle, bool dip, UtSeconds from,
                                           int64_t within) {
  const Distance distance{site, angle, dip};
  const UtSeconds end = from + within;
  double d = distance(from);
  if (distance.reached(d)) return from;
  for (UtSeconds t = from; t < end;) {
    UtSeconds next = std::min(
        end, t + std::max(kShortestStep, static_cast<int64_t>(d / kFastestDegreesPerSecond)));
    d = distance(next);
    if (distance.reached(d)) return first_reaching(distance, t, next);
    t = next;
  }
  return std::nullopt;
}

Night night_after(const Site& site, double angle, UtSeconds noon) {
  thread_local KnownNights known;
  return known.get(site, angle, noon, [&] { return worked_night_after(site, angle, noon); });
}

}  // namespace astro
