// Sun and moon positions through libnova.
#include "astro/ephemeris.h"

#include <libnova/julian_day.h>
#include <libnova/lunar.h>
#include <libnova/parallax.h>
#include <libnova/precession.h>
#include <libnova/sidereal_time.h>
#include <libnova/solar.h>
#include <libnova/transform.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace astro {

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kJulianDayOf1970 = 2440587.5;
constexpr double kKilometresPerAu = 149597870.7;

double julian_day(UtSeconds t) {
  return static_cast<double>(t) / kSecondsPerDay + kJulianDayOf1970;
}

// libnova's sun and moon stand on the equator of J2000; its horizon transform takes the
// equator of the date, so they are precessed first. libnova counts azimuth from the
// south through the west.
Horizontal to_horizontal(ln_equ_posn j2000, const Site& site, double jd) {
  ln_equ_posn of_date;
  ln_get_equ_prec(&j2000, jd, &of_date);
  ln_lnlat_posn observer{site.longitude, site.latitude};
  ln_hrz_posn hrz;
  ln_get_hrz_from_equ(&of_date, &observer, jd, &hrz);
  return Horizontal{hrz.alt, std::fmod(hrz.az + 180.0, 360.0)};
}

// Answers of a function of an instant (and a site) already worked out, looked up by the
// exact bits of what was asked: one place for each of kSlots consecutive seconds, the
// latest answer in it. The moon's place takes libnova's full lunar series, about a
// millisecond and a half, the sun's its planetary series; the status file, the moon and
// sun commands and a night's search ask for the same seconds again, and so does every
// station started at the same instant. Per thread: the data tools work on several files
// at once; a thread that never asks holds no table.
template <typename Answer>
class KnownAnswers {
 public:
  template <typename Work>
  Answer get(const Site& site, UtSeconds t, Work work) {
    const Key key{std::bit_cast<uint64_t>(site.latitude), std::bit_cast<uint64_t>(site.longitude),
                  std::bit_cast<uint64_t>(site.elevation), t};
    if (entries_.empty()) entries_.resize(kSlots);
    Entry& e = entries_[static_cast<uint64_t>(t) % kSlots];
    if (!e.known || !(e.key == key)) e = Entry{key, work(), true};
    return e.answer;
  }

 private:
  static constexpr size_t kSlots = 4096;
  struct Key {
    uint64_t latitude, longitude, elevation;
    UtSeconds t;
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    Key key{};
    Answer answer{};
    bool known = false;
  };
  std::vector<Entry> entries_;
};

Horizontal worked_moon_position(const Site& site, UtSeconds t) {
  const double jd = julian_day(t);
  ln_equ_posn moon;
  ln_get_lunar_equ_coords(jd, &moon);
  ln_lnlat_posn observer{site.longitude, site.latitude};
  ln_equ_posn shift;
  ln_get_parallax(&moon, ln_get_lunar_earth_dist(jd) / kKilometresPerAu, &observer, site.elevation,
                  jd, &shift);
  moon.ra += shift.ra;
  moon.dec += shift.dec;
  return to_horizontal(moon, site, jd);
}

Horizontal worked_sun_position(const Site& site, UtSeconds t) {
  const double jd = julian_day(t);
  ln_equ_posn sun;
  ln_get_solar_equ_coords(jd, &sun);
  return to_horizontal(sun, site, jd);
}

}  // namespace

Horizontal sun_position(const Site& site, UtSeconds t) {
  thread_local KnownAnswers<Horizontal> known;
  return known.get(site, t, [&] { return worked_sun_position(site, t); });
}

Horizontal moon_position(const Site& site, UtSeconds t) {
  thread_local KnownAnswers<Horizontal> known;
  return known.get(site, t, [&] { return worked_moon_position(site, t); });
}

double moon_illumination(UtSeconds t) {
  thread_local KnownAnswers<double> known;
  return known.get(Site{}, t, [t] { return ln_get_lunar_disk(julian_day(t)); });
}

double local_sidereal_degrees(const Site& site, UtSeconds t) {
  const double degrees =
      std::fmod(ln_get_mean_sidereal_time(julian_day(t)) * 15.0 + site.longitude, 360.0);
  return degrees < 0 ? degrees + 360.0 : degrees;
}

}  // namespace astro
