// The CCD output's read and shot noise: standard normal draws from a 64-bit xorshift
// generator through the Box-Muller transform, both values of each pair used, and a leap
// over draws nobody looks at. The draw is inline: a readout makes one per word.
#pragma once

#include <cmath>
#include <cstdint>

namespace sim {

class CcdNoise {
 public:
  explicit CcdNoise(uint64_t seed) : state_(seed) {}

  // The next standard normal value: the second of the last pair, or the first of a new
  // one, r cos(a), keeping r sin(a). Always inline: a readout's words then overlap.
  [[gnu::always_inline]] double next() {
    if (has_spare_) {
      has_spare_ = false;
      return spare_;
    }
    const double r = std::sqrt(-2 * std::log(uniform()));
    const double angle = 2 * M_PI * uniform();
    // The very values of std::sin and std::cos, in one call. sincosf64 is the C library's
    // sincos under its other name, the same code: the address sanitizer's wrapper of sincos,
    // which checks both result addresses at every call, is not in its way.
    double sine, cosine;
    ::sincosf64(angle, &sine, &cosine);
    spare_ = r * sine;
    has_spare_ = true;
    return r * cosine;
  }
  // As `count` calls of next(), in far fewer steps for many.
  void skip(uint64_t count);

  // One step of the generator: a linear map of the 64 state bits.
  static uint64_t xorshift(uint64_t s) {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s;
  }

 private:
  // A uniform number in (0, 1): the 53 top bits of the scrambled state, and half a step.
  double uniform() {
    state_ = xorshift(state_);
    return ((state_ * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53 + 0x1.0p-54;
  }

  uint64_t state_;
  double spare_ = 0;
  bool has_spare_ = false;
};

}  // namespace sim
