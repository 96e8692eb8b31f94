// Synthetic all-sky frames for the compressor's tests and benchmark, standing in for camera
// images until a camera model exists: 512 x 512 14-bit pixels, little-endian 16-bit words,
// a fisheye field (dark bias outside a circle, sky brightening towards the horizon, faint
// airglow bands), shot and read noise, and a few hundred stars. Same seed, same frame.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qx_test {

constexpr int kSkyFrameSide = 512;
constexpr int kSkyFrameBytes = kSkyFrameSide * kSkyFrameSide * 2;

class SkyRandom {
 public:
  explicit SkyRandom(uint64_t seed) : state_(seed) {}
  uint64_t next() {  // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // Approximately normal (sum of four uniforms), mean 0, deviation 1.
  double normal() { return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508; }

 private:
  uint64_t state_;
};

inline std::vector<uint8_t> synthetic_sky_frame(uint64_t seed) {
  constexpr double kCentre = kSkyFrameSide / 2.0, kRadius = 240.0, kBias = 300.0;
  constexpr double kFull = 16383.0;
  SkyRandom rng(seed);
  double sky = 600.0 + 400.0 * rng.uniform();
  double band_phase = 6.283 * rng.uniform();
  std::vector<double> level(kSkyFrameSide * kSkyFrameSide);
  for (int y = 0; y < kSkyFrameSide; ++y) {
    for (int x = 0; x < kSkyFrameSide; ++x) {
      double r = std::hypot(x - kCentre, y - kCentre) / kRadius;
      double signal = 0.0;
      if (r < 1.0) {
        signal = sky * (1.0 + 0.8 * r * r) + 60.0 * std::sin(0.05 * (x + 0.6 * y) + band_phase);
      }
      level[y * kSkyFrameSide + x] = signal;
    }
  }
  for (int star = 0; star < 300; ++star) {
    double angle = 6.283 * rng.uniform(), dist = kRadius * std::sqrt(rng.uniform());
    double sx = kCentre + dist * std::cos(angle), sy = kCentre + dist * std::sin(angle);
    double peak = 80.0 * std::exp(4.5 * rng.uniform() * rng.uniform() * 2.0);
    for (int dy = -4; dy <= 4; ++dy) {
      for (int dx = -4; dx <= 4; ++dx) {
        int x = static_cast<int>(sx) + dx, y = static_cast<int>(sy) + dy;
        if (x < 0 || y < 0 || x >= kSkyFrameSide || y >= kSkyFrameSide) continue;
        double d2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
        level[y * kSkyFrameSide + x] += peak * std::exp(-d2 / (2.0 * 1.3 * 1.3));
      }
    }
  }
  std::vector<uint8_t> frame(kSkyFrameBytes);
  for (size_t i = 0; i < level.size(); ++i) {
    double noise_sigma = std::sqrt(level[i] / 2.0 + 25.0);  // shot noise (2 e/ADU) + read noise
    double value = std::clamp(kBias + level[i] + noise_sigma * rng.normal(), 0.0, kFull);
    auto word = static_cast<uint16_t>(value);
    frame[2 * i] = static_cast<uint8_t>(word);
    frame[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  return frame;
}

}  // namespace qx_test
