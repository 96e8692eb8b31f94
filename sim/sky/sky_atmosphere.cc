// Air mass, thin-layer geometry, the Sun's course and twilight brightness.
#include "sim/sky/sky_atmosphere.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace sim {

namespace {

// Declination of the Sun the scene keeps (late autumn / late winter at the station).
constexpr double kSunDeclination = -10.0 * kDegree;
constexpr double kSecondsPerDay = 86400.0;

// log10 of the twilit zenith's brightness over the night sky's, by the Sun's elevation in
// degrees (about 0.3 decades per degree in deep twilight, steeper towards sunset).
struct TwilightPoint {
  double sun_elevation_deg;
  double log_ratio;
};
constexpr TwilightPoint kTwilight[] = {
    {-90, -9.0}, {-24, -4.0}, {-18, -1.6}, {-15, -0.6}, {-12, 0.4}, {-9, 1.4},
    {-6, 2.4},   {-3, 3.5},   {0, 4.6},    {5, 5.3},    {90, 6.0},
};

}  // namespace

double airmass(double elevation) {
  double deg = std::max(elevation / kDegree, 0.0);
  return 1.0 / (std::sin(deg * kDegree) + 0.50572 * std::pow(deg + 6.07995, -1.6364));
}

double layer_slant_factor(double elevation, double altitude_km) {
  double ratio = kEarthRadiusKm / (kEarthRadiusKm + altitude_km) * std::cos(elevation);
  return 1.0 / std::sqrt(1.0 - ratio * ratio);
}

double layer_ground_distance_km(double elevation, double altitude_km) {
  double ratio = kEarthRadiusKm / (kEarthRadiusKm + altitude_km) * std::cos(elevation);
  double central_angle = kPi / 2 - elevation - std::asin(ratio);
  return kEarthRadiusKm * central_angle;
}

SkyDirection sun_direction(double local_seconds) {
  double day_fraction = std::fmod(local_seconds, kSecondsPerDay) / kSecondsPerDay;
  double hour_angle = (day_fraction - 0.5) * 2 * kPi;
  return pole_to_sky({hour_angle, kSunDeclination});
}

double twilight_ratio(double sun_elevation) {
  double deg = std::clamp(sun_elevation / kDegree, -90.0, 90.0);
  const TwilightPoint* upper =
      std::upper_bound(std::begin(kTwilight), std::end(kTwilight) - 1, deg,
                       [](double d, const TwilightPoint& p) { return d < p.sun_elevation_deg; });
  const TwilightPoint* lower = upper - 1;
  double f =
      (deg - lower->sun_elevation_deg) / (upper->sun_elevation_deg - lower->sun_elevation_deg);
  return std::pow(10.0, lower->log_ratio + f * (upper->log_ratio - lower->log_ratio));
}

}  // namespace sim
