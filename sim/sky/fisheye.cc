// Fisheye projection of the two cameras and the station's sky frame.
#include "sim/sky/fisheye.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Camera 1's lens sits a little off-centre and turned, as a second camera never lines up
// exactly with the first; it also passes slightly less light.
const FisheyeLens kLenses[2] = {
    {{256.0, 256.0}, 250.0, 0.0, 1.0},
    {{257.3, 254.6}, 248.5, 1.5 * kDegree, 0.93},
};

}  // namespace

const FisheyeLens& camera_lens(int camera) { return kLenses[camera & 1]; }

CcdPoint sky_to_ccd(const FisheyeLens& lens, SkyDirection d) {
  double r = lens.horizon_radius * (kPi / 2 - d.elevation) / (kPi / 2);
  double a = d.azimuth - lens.rotation;
  return {lens.zenith.line - r * std::cos(a), lens.zenith.column - r * std::sin(a)};
}

std::optional<SkyDirection> ccd_to_sky(const FisheyeLens& lens, CcdPoint p) {
  double north = lens.zenith.line - p.line;
  double east = lens.zenith.column - p.column;
  double r = std::hypot(north, east);
  // Past the horizon circle the elevation below would come out negative.
  if (r > lens.horizon_radius) return std::nullopt;
  double elevation = kPi / 2 * (1.0 - r / lens.horizon_radius);
  double azimuth = std::atan2(east, north) + lens.rotation;
  // atan2 gives -pi to pi, so western directions are wrapped to keep azimuth from north through
  // east as a positive angle.
  if (azimuth < 0) azimuth += 2 * kPi;
  return SkyDirection{elevation, azimuth};
}

double lens_vignetting(SkyDirection d) {
  // 0 at the zenith and 1 at the horizon, so the lens passes 1.0 falling to 0.85; at 45 degrees it
  // is 0.9625.
  double off_axis = 1.0 - d.elevation / (kPi / 2);
  return 1.0 - 0.15 * off_axis * off_axis;
}

SkyDirection pole_to_sky(PoleAngles p, double latitude) {
  double sl = std::sin(latitude), cl = std::cos(latitude);
  double sd = std::sin(p.declination), cd = std::cos(p.declination);
  double up = sl * sd + cl * cd * std::cos(p.hour_angle);
  double north = cl * sd - sl * cd * std::cos(p.hour_angle);
  // Negative because hour angle grows westwards.
  double east = -cd * std::sin(p.hour_angle);
  double azimuth = std::atan2(east, north);
  if (azimuth < 0) azimuth += 2 * kPi;
  // Rounding can push the sine just past 1, where asin would return NaN.
  return {std::asin(std::clamp(up, -1.0, 1.0)), azimuth};
}

PoleAngles sky_to_pole(SkyDirection d, double latitude) {
  double sl = std::sin(latitude), cl = std::cos(latitude);
  double up = std::sin(d.elevation);
  double north = std::cos(d.elevation) * std::cos(d.azimuth);
  double east = std::cos(d.elevation) * std::sin(d.azimuth);
  double declination = std::asin(std::clamp(sl * up + cl * north, -1.0, 1.0));
  // Both arguments carry the same factor cos(declination), which cancels in the ratio; the result
  // stays in -pi to pi, unwrapped.
  double hour_angle = std::atan2(-east, cl * up - sl * north);
  return {hour_angle, declination};
}

}  // namespace sim
