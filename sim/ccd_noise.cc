// The noise generator's leap: the generator is linear over the 64 state bits, so 2^i
// steps are one matrix each, made once.
#include "sim/ccd_noise.h"

#include <array>
#include <bit>

namespace sim {

namespace {

// A linear map of 64 bits: column j is the image of bit j.
using BitMatrix = std::array<uint64_t, 64>;

uint64_t map_bits(const BitMatrix& m, uint64_t s) {
  uint64_t image = 0;
  for (; s != 0; s &= s - 1) image ^= m[size_t(std::countr_zero(s))];
  return image;
}

// The state `steps` steps of the generator after `s`: step by step for a few, else through
// the maps of 2^i steps.
uint64_t xorshift_ahead(uint64_t s, uint64_t steps) {
  constexpr uint64_t kStepByStep = 64;  // about what one map costs
  if (steps <= kStepByStep) {
    for (; steps > 0; --steps) s = CcdNoise::xorshift(s);
    return s;
  }
  static const std::array<BitMatrix, 64> powers = [] {
    std::array<BitMatrix, 64> p{};
    for (size_t j = 0; j < 64; ++j) p[0][j] = CcdNoise::xorshift(uint64_t{1} << j);
    for (size_t i = 1; i < 64; ++i)
      for (size_t j = 0; j < 64; ++j) p[i][j] = map_bits(p[i - 1], p[i - 1][j]);
    return p;
  }();
  for (size_t i = 0; steps != 0; ++i, steps >>= 1)
    if (steps & 1) s = map_bits(powers[i], s);
  return s;
}

}  // namespace

// The spare value first, then whole pairs of uniform numbers (two generator steps each),
// and a pair begun for a last odd one.
void CcdNoise::skip(uint64_t count) {
  if (count > 0 && has_spare_) {
    has_spare_ = false;
    --count;
  }
  state_ = xorshift_ahead(state_, count / 2 * 2);
  if (count % 2) next();
}

}  // namespace sim
