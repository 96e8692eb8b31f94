// The pixel FIFO's block pushes and pops against the same words pushed and popped one at
// a time: across the ring's wrap, into a full FIFO (words lost, latch set) and out of an
// empty one (the last word read again).
#include "sim/pixel_fifo.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace sim {
namespace {

struct BlockCase {
  const char* name;
  size_t pre_fill;  // words pushed and popped first, to move the ring's head
  size_t pushed;
  size_t popped;
};

class PixelFifoBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(PixelFifoBlockTest, BlocksActAsSingleWords) {
  const BlockCase& c = GetParam();
  PixelFifo single, block;
  for (size_t n = 0; n < c.pre_fill; ++n) {
    single.push(static_cast<uint16_t>(n));
    block.push(static_cast<uint16_t>(n));
  }
  for (size_t n = 0; n < c.pre_fill / 2; ++n) {
    single.pop();
    block.pop();
  }
  std::vector<uint16_t> words(c.pushed);
  std::iota(words.begin(), words.end(), uint16_t{1000});
  for (uint16_t w : words) single.push(w);
  block.push_block(words.data(), words.size());
  EXPECT_EQ(block.count(), single.count());
  EXPECT_EQ(block.filled(), single.filled());
  std::vector<uint16_t> one_by_one(c.popped), in_block(c.popped);
  for (uint16_t& w : one_by_one) w = single.pop();
  block.pop_block(in_block.data(), in_block.size());
  EXPECT_EQ(in_block, one_by_one);
  EXPECT_EQ(block.count(), single.count());
  EXPECT_EQ(block.pop(), single.pop());  // the last word read, or the next one
}

INSTANTIATE_TEST_SUITE_P(Cases, PixelFifoBlockTest,
                         ::testing::Values(BlockCase{"plain", 0, 100, 60},
                                           BlockCase{"across_the_wrap", 4000, 500, 700},
                                           BlockCase{"into_a_full_fifo", 3000, 4000, 4096},
                                           BlockCase{"out_of_an_empty_one", 10, 5, 40},
                                           BlockCase{"nothing_ever_pushed", 0, 0, 3}),
                         [](const ::testing::TestParamInfo<BlockCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace sim
