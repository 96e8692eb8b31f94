// Hashing and value noise for the simulated sky.
#include "sim/sky/sky_noise.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace sim {

namespace {

// Every value here starts as a hash of a seed and integer coordinates, so noise can be sampled at
// any point in any order without stored tables. The hash becomes a fraction, the fractions sit on
// an integer lattice, and smoothstep weights blend the nearest lattice values. The fractal
// versions stack such layers, giving each octave its own seed. The row versions compute the same
// sums but keep lattice columns between neighbouring samples.
uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Keeps the top 53 bits, which a double holds exactly; the largest result is 1 - 2^-53, so 1 is
// never reached.
double unit(uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

// The slope is zero at f = 0 and f = 1, so neighbouring cells join without a kink.
double smooth(double f) { return f * f * (3.0 - 2.0 * f); }

}  // namespace

uint64_t sky_hash(uint64_t seed, int64_t a, int64_t b, int64_t c) {
  uint64_t h = mix(seed);
  // Mixing between coordinates makes their order count: (2, 3) and (3, 2) hash differently.
  h = mix(h ^ static_cast<uint64_t>(a));
  h = mix(h ^ static_cast<uint64_t>(b));
  return mix(h ^ static_cast<uint64_t>(c));
}

double sky_random(uint64_t seed, int64_t a, int64_t b, int64_t c) {
  return unit(sky_hash(seed, a, b, c));
}

double value_noise(uint64_t seed, double x) {
  // Floor, not truncation, keeps the fraction in [0, 1) below zero: x = -0.25 gives cell -1 and
  // fraction 0.75.
  double cell = std::floor(x);
  auto i = static_cast<int64_t>(cell);
  double s = smooth(x - cell);
  double v0 = sky_random(seed, i);
  return v0 + (sky_random(seed, i + 1) - v0) * s;
}

double value_noise(uint64_t seed, double x, double y) {
  double cx = std::floor(x), cy = std::floor(y);
  auto i = static_cast<int64_t>(cx);
  auto j = static_cast<int64_t>(cy);
  double sx = smooth(x - cx), sy = smooth(y - cy);
  double v00 = sky_random(seed, i, j), v10 = sky_random(seed, i + 1, j);
  double v01 = sky_random(seed, i, j + 1), v11 = sky_random(seed, i + 1, j + 1);
  double low = v00 + (v10 - v00) * sx;
  double high = v01 + (v11 - v01) * sx;
  return low + (high - low) * sy;
}

double fractal_noise(uint64_t seed, double x, int octaves) {
  double sum = 0.0, weight = 1.0, total = 0.0;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * value_noise(seed + static_cast<uint64_t>(o), x);
    total += weight;
    weight *= 0.5;
    x *= 2.0;
  }
  // Three octaves weigh 1 + 0.5 + 0.25 = 1.75. At least one is needed, since none would give 0 /
  // 0.
  return sum / total;
}

double fractal_noise(uint64_t seed, double x, double y, int octaves) {
  double sum = 0.0, weight = 1.0, total = 0.0;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * value_noise(seed + static_cast<uint64_t>(o), x, y);
    total += weight;
    weight *= 0.5;
    x *= 2.0;
    y *= 2.0;
  }
  return sum / total;
}

void value_noise_row(uint64_t seed, double x0, double dx, double y, int n, double* out) {
  double cy = std::floor(y);
  auto j = static_cast<int64_t>(cy);
  double sy = smooth(y - cy);
  // Blends along y first, so one value per lattice column serves all samples in a cell.
  auto column = [&](int64_t i) {
    double low = sky_random(seed, i, j);
    return low + (sky_random(seed, i, j + 1) - low) * sy;
  };
  int64_t cell = INT64_MIN;
  double v0 = 0.0, v1 = 0.0;
  for (int k = 0; k < n; ++k) {
    double x = x0 + k * dx;
    double cx = std::floor(x);
    auto i = static_cast<int64_t>(cx);
    if (i != cell) {
      // Stepping into the next cell reuses the old right edge; any other jump, including a
      // negative dx, recomputes both.
      v0 = i == cell + 1 ? v1 : column(i);
      v1 = column(i + 1);
      cell = i;
    }
    out[k] = v0 + (v1 - v0) * smooth(x - cx);
  }
}

void fractal_noise_row(uint64_t seed, double x0, double dx, double y, int octaves, int n,
                       double* out) {
  std::vector<double> octave(static_cast<size_t>(n));
  std::fill(out, out + n, 0.0);
  double weight = 1.0, total = 0.0;
  for (int o = 0; o < octaves; ++o) {
    value_noise_row(seed + static_cast<uint64_t>(o), x0, dx, y, n, octave.data());
    for (int k = 0; k < n; ++k) out[k] += weight * octave[k];
    total += weight;
    weight *= 0.5;
    x0 *= 2.0;
    dx *= 2.0;
    y *= 2.0;
  }
  for (int k = 0; k < n; ++k) out[k] /= total;
}

}  // namespace sim
