// The sun and the moon of the scene, from the ephemeris at a site.
#include "sim/sky/sky_lights.h"

#include <algorithm>
#include <cmath>

#include "sim/sky/sky_atmosphere.h"

namespace sim {

namespace {

// Full moon high in a clear sky lifts the sky's light to about this many times the night's.
constexpr double kFullMoonSkyRatio = 4.0;

SkyDirection horizontal(const astro::Horizontal& h) {
  return {h.altitude * kDegree, h.azimuth * kDegree};
}

astro::UtSeconds universal_time(const SkyPlace& place, double local_seconds) {
  return static_cast<astro::UtSeconds>(std::floor(local_seconds - place.utc_offset * 3600));
}

}  // namespace

SkyLights sky_lights(const std::optional<SkyPlace>& place, double local_seconds) {
  if (!place) return SkyLights{sun_direction(local_seconds), std::nullopt};
  const astro::UtSeconds ut = universal_time(*place, local_seconds);
  return SkyLights{
      horizontal(astro::sun_position(place->site, ut)),
      MoonLight{horizontal(astro::moon_position(place->site, ut)), astro::moon_illumination(ut)}};
}

StarFrame star_frame(const std::optional<SkyPlace>& place, double local_seconds) {
  if (!place) return StarFrame{sidereal_angle(local_seconds), kStationLatitude};
  const double degrees =
      astro::local_sidereal_degrees(place->site, universal_time(*place, local_seconds));
  return StarFrame{degrees * kDegree, place->site.latitude * kDegree};
}

double moonlight_ratio(const MoonLight& moon) {
  // The lit part brightens faster than its area towards full (the opposition surge); low
  // down the light crosses much air before it is scattered towards the station.
  const double phase = std::pow(moon.lit, 1.5);
  const double height = std::clamp((moon.direction.elevation / kDegree + 2.0) / 20.0, 0.0, 1.0);
  return kFullMoonSkyRatio * phase * height * height;
}

}  // namespace sim
