// The stars and the Milky Way over the station: a seeded catalogue of the stars brighter than
// magnitude 5.5, with counts growing with magnitude as in the real sky and a few as bright as
// the brightest, turning about the celestial pole once per sidereal day.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/sky/fisheye.h"
#include "sim/sky/sky_noise.h"

namespace sim {

constexpr double kSiderealDaySeconds = 86164.0905;
constexpr double kFaintestMagnitude = 5.5;

// Local sidereal angle (radians, 0..2 pi) at `local_seconds`: a star's hour angle is this
// minus its right ascension.
double sidereal_angle(double local_seconds);

// How the stars stand over the station: the local sidereal angle (radians) and the
// geographic latitude (radians) the celestial pole stands at.
struct StarFrame {
  double sidereal;
  double latitude;
};

struct Star {
  double right_ascension;  // radians
  double declination;      // radians
  double magnitude;
};

// A unit vector in the station's frame.
struct SkyVector {
  double north, east, up;
};
SkyVector to_vector(SkyDirection direction);

class StarField {
 public:
  explicit StarField(uint64_t seed);

  const std::vector<Star>& stars() const { return stars_; }

  // Adds to `rate` (kCcdPixels values) the stars above the horizon as `frame` stands them, as
  // `lens` images them: a star of magnitude 0 outside the air gives `rate_at_magnitude_0`
  // photo-electrons per second in all, dimmed by `extinction` magnitudes per air mass and
  // spread over a few pixels.
  void add_stars(const StarFrame& frame, const FisheyeLens& lens, double rate_at_magnitude_0,
                 double extinction, float* rate) const;

  // Direction of the galactic pole in `frame`; the Milky Way lies 90 degrees from it.
  static SkyVector galactic_pole(const StarFrame& frame);
  // Brightness of the Milky Way relative to its spine at a point whose sine of galactic
  // latitude is `sin_latitude`.
  static float milky_way_profile(float sin_latitude) {
    float s2 = sin_latitude * sin_latitude;
    return s2 > 0.2f ? 0.0f : fast_exp(-s2 * (1.0f / (2.0f * 0.1f * 0.1f)));
  }

 private:
  std::vector<Star> stars_;
};

}  // namespace sim
