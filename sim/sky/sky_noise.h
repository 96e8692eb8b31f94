// Seeded, repeatable randomness for the simulated sky: integer hashing, smooth value noise in
// one and two dimensions with its fractal sums, and a fast exponential for the per-pixel loops.
// Everything is a pure function of its arguments, so a scene depends only on seed and time.
#pragma once

#include <bit>
#include <cstdint>

namespace sim {

// Well-mixed 64 bits from a seed and up to three integer coordinates.
uint64_t sky_hash(uint64_t seed, int64_t a, int64_t b = 0, int64_t c = 0);
// The same as a number in [0, 1).
double sky_random(uint64_t seed, int64_t a, int64_t b = 0, int64_t c = 0);

// Smooth noise in [0, 1]: random values at the integer points joined by smoothstep curves.
double value_noise(uint64_t seed, double x);
double value_noise(uint64_t seed, double x, double y);
// Sums of `octaves` noises, each of twice the frequency and half the weight of the one
// before, scaled back to [0, 1].
double fractal_noise(uint64_t seed, double x, int octaves);
double fractal_noise(uint64_t seed, double x, double y, int octaves);

// Rows of samples of the two-dimensional noises along x: out[i] is the noise at
// (x0 + i * dx, y), for i in [0, n). Much faster than sampling point by point.
void value_noise_row(uint64_t seed, double x0, double dx, double y, int n, double* out);
void fractal_noise_row(uint64_t seed, double x0, double dx, double y, int octaves, int n,
                       double* out);

// e^x for x <= 0, within 1e-4 relative; 0 below -87 (where a float underflows anyway).
inline float fast_exp(float x) {
  constexpr float kLog2e = 1.44269504f;
  if (x < -87.0f) return 0.0f;
  float y = x * kLog2e;
  float whole = static_cast<float>(static_cast<int>(y) - (y < 0.0f ? 1 : 0));
  float f = y - whole;  // in [0, 1)
  float p = 1.0f + f * (0.693147f +
                        f * (0.240227f + f * (0.0555041f + f * (0.00961813f + f * 0.00133336f))));
  uint32_t bits = static_cast<uint32_t>(static_cast<int>(whole) + 127) << 23;
  return p * std::bit_cast<float>(bits);
}

}  // namespace sim
