// Where each camera's fisheye lens puts a direction of the sky on its 512 x 512 CCD: an
// equidistant projection with the zenith at the centre and the horizon on a circle, north up
// (towards line 0) and east to the left (towards column 0), the sky as seen from below.
// Also the station's frame: horizontal directions and their equatorial (pole-based) angles.
#pragma once

#include <optional>

namespace sim {

constexpr int kCcdLines = 512;    // parallel direction, shifted line by line into the register
constexpr int kCcdColumns = 512;  // serial direction
constexpr int kCcdPixels = kCcdLines * kCcdColumns;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;
// Geographic latitude of the station without a site: the celestial pole stands this high
// above north.
constexpr double kStationLatitude = 65.0 * kDegree;

// A direction in the sky, in radians: elevation above the horizon, azimuth from north
// towards east.
struct SkyDirection {
  double elevation;
  double azimuth;
};

// A point on the CCD in pixel units: pixel (line L, column C) covers [L, L+1) x [C, C+1).
struct CcdPoint {
  double line;
  double column;
};

// How one camera's lens is mounted over its CCD.
struct FisheyeLens {
  CcdPoint zenith;        // where the zenith falls
  double horizon_radius;  // pixels from the zenith to the horizon
  double rotation;        // radians the image is turned (positive: north towards east)
  double throughput;      // light reaching this CCD relative to a nominal camera
};

// Lens of camera 0 or 1.
const FisheyeLens& camera_lens(int camera);

CcdPoint sky_to_ccd(const FisheyeLens& lens, SkyDirection direction);
// The direction seen at `point`, or nullopt beyond the horizon circle.
std::optional<SkyDirection> ccd_to_sky(const FisheyeLens& lens, CcdPoint point);
// Fraction of the zenith's light that the lens passes at `direction` (falls off outwards).
double lens_vignetting(SkyDirection direction);

// Angles about the celestial pole: hour angle (growing westwards) and declination.
struct PoleAngles {
  double hour_angle;
  double declination;
};
// At geographic `latitude` (radians).
SkyDirection pole_to_sky(PoleAngles angles, double latitude = kStationLatitude);
PoleAngles sky_to_pole(SkyDirection direction, double latitude = kStationLatitude);

}  // namespace sim
