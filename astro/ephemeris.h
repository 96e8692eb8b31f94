// Where the sun and the moon stand for an observer on the ground, from libnova: altitude
// and azimuth at a site for an instant of Universal Time, and how much of the moon's
// disc is lit. Self-contained: the station, its models and the data tools all use it.
#pragma once

#include <cstdint>

namespace astro {

// A place on the ground: degrees north and east (negative south and west), metres.
struct Site {
  double latitude = 0;
  double longitude = 0;
  double elevation = 0;
  bool operator==(const Site&) const = default;
};

// An instant of Universal Time: seconds since 1970-01-01 00:00:00 UT.
using UtSeconds = int64_t;

// Degrees: altitude above the horizon (geometric, no refraction), azimuth from north
// through east (0 to 360).
struct Horizontal {
  double altitude = 0;
  double azimuth = 0;
};

Horizontal sun_position(const Site& site, UtSeconds t);
// Topocentric: seen from the site, so the moon's parallax (up to a degree) is in it.
Horizontal moon_position(const Site& site, UtSeconds t);
// The lit fraction of the moon's disc, 0 (new) to 1 (full).
double moon_illumination(UtSeconds t);
// Degrees (0 to 360): the local mean sidereal time at the site's longitude, the hour angle
// of the vernal equinox there; a star's hour angle is this less its right ascension.
double local_sidereal_degrees(const Site& site, UtSeconds t);

}  // namespace astro
