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

}  // namespace

SkyLights sky_lights(const std::optional<SkyPlace>& place, double local_seconds) {
  if (!place) return SkyLights{sun_direction(local_seconds), std::nullopt};
  const auto ut =
      static_cast<astro::UtSeconds>(std::floor(local_seconds - place->utc_offset * 3600));
  return SkyLights{
      horizontal(astro::sun_position(place->site, ut)),
      MoonLight{horizontal(astro::moon_position(place->site, ut)), astro::moon_illumination(ut)}};
}

double moonlight_ratio(const MoonLight& moon) {
  // The lit part brightens faster than its area towards full (the opposition surge); low
  // down the light crosses much air before it is scattered towards the station.
  const double phase = std::pow(moon.lit, 1.5);
  const double height = std::clamp((moon.direction.elevation / kDegree + 2.0) / 20.0, 0.0, 1.0);
  return kFullMoonSkyRatio * phase * height * height;
}

}  // namespace sim
