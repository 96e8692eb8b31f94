// The CCD's noise draws: the very doubles of the plain Box-Muller formula over the
// generator, and leaps that land where the draws would.
#include "sim/ccd_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace sim {
namespace {

// The formula written out as it reads: two uniform numbers from the generator's scrambled
// state, then r cos(a) and r sin(a), each with its own library call.
class PlainDraws {
 public:
  explicit PlainDraws(uint64_t seed) : state_(seed) {}
  void next_pair(double& first, double& second) {
    const double u1 = uniform();
    const double u2 = uniform();
    const double r = std::sqrt(-2 * std::log(u1));
    first = r * std::cos(2 * M_PI * u2);
    second = r * std::sin(2 * M_PI * u2);
  }

 private:
  double uniform() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<double>((state_ * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0 +
           1.0 / 18014398509481984.0;
  }
  uint64_t state_;
};

TEST(CcdNoiseTest, DrawsAreThePlainFormulasDoublesBitForBit) {
  for (uint64_t seed : {uint64_t{0x9E3779B97F4A7C15}, uint64_t{0x3C6EF372FE94F82A}, uint64_t{1}}) {
    CcdNoise noise(seed);
    PlainDraws plain(seed);
    int differing = 0;
    double largest = 0;
    for (int pair = 0; pair < 500'000; ++pair) {
      double first, second;
      plain.next_pair(first, second);
      const double a = noise.next(), b = noise.next();
      differing += std::bit_cast<uint64_t>(a) != std::bit_cast<uint64_t>(first);
      differing += std::bit_cast<uint64_t>(b) != std::bit_cast<uint64_t>(second);
      largest = std::max({largest, std::fabs(a), std::fabs(b)});
    }
    EXPECT_EQ(differing, 0) << "seed " << seed;
    EXPECT_GT(largest, 4);  // the tails are drawn too, not only values near 0
  }
}

TEST(CcdNoiseTest, ALeapLandsWhereThatManyDrawsLand) {
  struct Case {
    uint64_t before, leap;  // draws before the leap (an odd number leaves a spare value)
  };
  for (Case c : {Case{0, 0}, Case{0, 1}, Case{1, 1}, Case{3, 64}, Case{0, 65}, Case{1, 129},
                 Case{2, 100'001}, Case{5, 1'000'000}}) {
    SCOPED_TRACE(testing::Message() << c.before << " then " << c.leap);
    CcdNoise drawn(42), leapt(42);
    for (uint64_t n = 0; n < c.before; ++n) drawn.next(), leapt.next();
    for (uint64_t n = 0; n < c.leap; ++n) drawn.next();
    leapt.skip(c.leap);
    for (int n = 0; n < 5; ++n)
      EXPECT_EQ(std::bit_cast<uint64_t>(leapt.next()), std::bit_cast<uint64_t>(drawn.next()));
  }
}

}  // namespace
}  // namespace sim
