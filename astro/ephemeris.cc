// Sun and moon positions through libnova.
#include "astro/ephemeris.h"

#include <libnova/julian_day.h>
#include <libnova/lunar.h>
#include <libnova/parallax.h>
#include <libnova/precession.h>
#include <libnova/sidereal_time.h>
#include <libnova/solar.h>
#include <libnova/transform.h>

#include <cmath>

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

}  // namespace

Horizontal sun_position(const Site& site, UtSeconds t) {
  const double jd = julian_day(t);
  ln_equ_posn sun;
  ln_get_solar_equ_coords(jd, &sun);
  return to_horizontal(sun, site, jd);
}

Horizontal moon_position(const Site& site, UtSeconds t) {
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

double moon_illumination(UtSeconds t) { return ln_get_lunar_disk(julian_day(t)); }

double local_sidereal_degrees(const Site& site, UtSeconds t) {
  const double degrees =
      std::fmod(ln_get_mean_sidereal_time(julian_day(t)) * 15.0 + site.longitude, 360.0);
  return degrees < 0 ? degrees + 360.0 : degrees;
}

}  // namespace astro
