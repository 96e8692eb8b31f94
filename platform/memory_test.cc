// Device memory shared with conventional-memory windows: clearing it.
#include "platform/memory.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SharedMemoryTest, ClearZeroesEveryByteThroughEveryWindowAndStaysUsable) {
  ConventionalMemory memory;
  SharedMemory pool(64 * 1024);
  memory.map_window(0xE0000, 32768, pool, 0);
  for (uint32_t offset : {0u, 4095u, 4096u, 32767u}) memory.at_linear(0xE0000 + offset)[0] = 0x5A;
  pool.data()[65535] = 0xA5;

  pool.clear();
  EXPECT_EQ(pool.size(), 64u * 1024);
  for (uint32_t offset : {0u, 4095u, 4096u, 32767u})
    EXPECT_EQ(memory.at_linear(0xE0000 + offset)[0], 0) << offset;
  EXPECT_EQ(pool.data()[65535], 0);

  memory.at_linear(0xE0000 + 4096)[0] = 7;  // written again after the clear
  EXPECT_EQ(pool.data()[4096], 7);
  EXPECT_EQ(pool.data()[4097], 0);
}

}  // namespace
}  // namespace platform
