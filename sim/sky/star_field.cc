// Star catalogue, the stars' images on the CCD, and the Milky Way's place.
#include "sim/sky/star_field.h"

#include <algorithm>
#include <cmath>

#include "sim/sky/sky_atmosphere.h"
#include "sim/sky/sky_noise.h"

namespace sim {

namespace {

// Stars brighter than magnitude m over the whole sky: about 22 * 10^(0.52 (m - 1.5)).
constexpr double kCountSlope = 0.52;
constexpr double kStarsBrighterThan1_5 = 22.0;
constexpr double kGalacticPoleRa = 192.86 * kDegree;
constexpr double kGalacticPoleDec = 27.13 * kDegree;
constexpr double kPsfSigma = 0.75;       // pixels, at the zenith
constexpr double kPsfEdgeGrowth = 0.35;  // the lens blurs towards the horizon
constexpr int kPsfHalf = 3;              // the stamp is (2 kPsfHalf + 1) pixels square

// Fraction of a Gaussian of `sigma` centred at `centre` falling into [edge, edge + 1).
double pixel_share(double centre, double edge, double sigma) {
  double k = 1.0 / (sigma * std::sqrt(2.0));
  return 0.5 * (std::erf((edge + 1 - centre) * k) - std::erf((edge - centre) * k));
}

}  // namespace

double sidereal_angle(double local_seconds) {
  double turns = std::fmod(local_seconds / kSiderealDaySeconds, 1.0);
  return turns * 2 * kPi;
}

SkyVector to_vector(SkyDirection d) {
  double c = std::cos(d.elevation);
  return {c * std::cos(d.azimuth), c * std::sin(d.azimuth), std::sin(d.elevation)};
}

// Magnitudes follow the counts by inverting their cumulative law; positions are uniform on
// the sphere, twice as dense near the Milky Way.
StarField::StarField(uint64_t seed) {
  auto count = static_cast<int64_t>(kStarsBrighterThan1_5 *
                                    std::pow(10.0, kCountSlope * (kFaintestMagnitude - 1.5)));
  double pole_sin = std::sin(kGalacticPoleDec), pole_cos = std::cos(kGalacticPoleDec);
  for (int64_t i = 0; i < count; ++i) {
    double u = (static_cast<double>(i) + sky_random(seed, i, 0)) / static_cast<double>(count);
    double magnitude = kFaintestMagnitude + std::log10(std::max(u, 1e-9)) / kCountSlope;
    for (int attempt = 0;; ++attempt) {
      double ra = 2 * kPi * sky_random(seed, i, 1, attempt);
      double dec = std::asin(2 * sky_random(seed, i, 2, attempt) - 1);
      double sin_b =
          pole_sin * std::sin(dec) + pole_cos * std::cos(dec) * std::cos(ra - kGalacticPoleRa);
      double density = 1.0 + std::exp(-sin_b * sin_b / (2 * 0.2 * 0.2));
      if (attempt >= 8 || 2.0 * sky_random(seed, i, 3, attempt) < density) {
        stars_.push_back({ra, dec, magnitude});
        break;
      }
    }
  }
}

void StarField::add_stars(const StarFrame& frame, const FisheyeLens& lens,
                          double rate_at_magnitude_0, double extinction, float* rate) const {
  for (const Star& star : stars_) {
    SkyDirection d =
        pole_to_sky({frame.sidereal - star.right_ascension, star.declination}, frame.latitude);
    if (d.elevation < 0.5 * kDegree) continue;
    CcdPoint p = sky_to_ccd(lens, d);
    double total = rate_at_magnitude_0 * lens.throughput * lens_vignetting(d) *
                   std::pow(10.0, -0.4 * (star.magnitude + extinction * airmass(d.elevation)));
    double off_axis = 1.0 - d.elevation / (kPi / 2);
    double sigma = kPsfSigma * (1.0 + kPsfEdgeGrowth * off_axis * off_axis);
    int line0 = static_cast<int>(std::floor(p.line)),
        column0 = static_cast<int>(std::floor(p.column));
    double across[2 * kPsfHalf + 1];
    for (int k = -kPsfHalf; k <= kPsfHalf; ++k)
      across[k + kPsfHalf] = pixel_share(p.column, column0 + k, sigma);
    for (int i = -kPsfHalf; i <= kPsfHalf; ++i) {
      int line = line0 + i;
      if (line < 0 || line >= kCcdLines) continue;
      double down = total * pixel_share(p.line, line, sigma);
      for (int k = -kPsfHalf; k <= kPsfHalf; ++k) {
        int column = column0 + k;
        if (column < 0 || column >= kCcdColumns) continue;
        rate[line * kCcdColumns + column] += static_cast<float>(down * across[k + kPsfHalf]);
      }
    }
  }
}

SkyVector StarField::galactic_pole(const StarFrame& frame) {
  return to_vector(
      pole_to_sky({frame.sidereal - kGalacticPoleRa, kGalacticPoleDec}, frame.latitude));
}

}  // namespace sim
