// The sun and the moon over the simulated station. Without a site the scene keeps one
// day of the dark season whatever the date (dark from about 19:00 to 05:00) and no moon;
// at a site (QX_SIM sky.site) both stand where they really are for the machine's local
// time, so twilight follows the season and the moon crosses the fisheye field.
#pragma once

#include <optional>

#include "astro/ephemeris.h"
#include "sim/sky/fisheye.h"
#include "sim/sky/star_field.h"

namespace sim {

// Where the simulated world is: a site, and how far the machine's clock is ahead of UT.
struct SkyPlace {
  astro::Site site;
  double utc_offset = 0;  // hours
  bool operator==(const SkyPlace&) const = default;
};

struct MoonLight {
  SkyDirection direction;
  double lit = 0;  // fraction of the disc lit, 0 new to 1 full
};

struct SkyLights {
  SkyDirection sun;
  std::optional<MoonLight> moon;  // only at a site
};

// At local machine time `local_seconds` (seconds since 1970 on the machine's clock).
SkyLights sky_lights(const std::optional<SkyPlace>& place, double local_seconds);

// How the stars stand at local machine time `local_seconds`: without a site they turn once
// per sidereal day of the machine's clock about a pole at kStationLatitude; at a site they
// stand as they really do there.
StarFrame star_frame(const std::optional<SkyPlace>& place, double local_seconds);

// Moonlight scattered over the whole sky, relative to the clear night sky's light: up to a
// few times the night sky at full moon high up, fading as the moon sets and with its phase.
double moonlight_ratio(const MoonLight& moon);

// Angular radius of the moon's disc as the lens renders it (its glare included), radians.
constexpr double kMoonDiscRadius = 0.6 * kDegree;

}  // namespace sim
