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

// A clear gives back a region's pages wherever they were written, even one byte of one page
// through a window alone; one never written has none to give and reads as zeros after it.
TEST(SharedMemoryTest, ClearZeroesAPageWrittenOnlyThroughAWindowAndLeavesAnUnwrittenOneZero) {
  ConventionalMemory memory;
  SharedMemory written(64 * 1024), unwritten(64 * 1024);
  memory.map_window(0xE0000, 65536, written, 0);
  memory.map_window(0xD0000, 65536, unwritten, 0);
  memory.at_linear(0xE0000 + 40000)[0] = 0x5A;
  for (int round = 0; round < 2; ++round) {
    written.clear();
    unwritten.clear();
    EXPECT_EQ(memory.at_linear(0xE0000 + 40000)[0], 0) << round;
    EXPECT_EQ(written.data()[40000], 0) << round;
    EXPECT_EQ(memory.at_linear(0xD0000 + 40000)[0], 0) << round;
    memory.at_linear(0xE0000 + 40000)[0] = 0x5A;  // the next round clears it again
  }
  memory.at_linear(0xD0000 + 8)[0] = 3;
  EXPECT_EQ(unwritten.data()[8], 3);
  EXPECT_EQ(unwritten.data()[9], 0);
}

// A window mapped again is skipped only where it shows those very bytes already.
TEST(ConventionalMemoryTest, AWindowMappedAgainShowsItsSourceWhateverWasMappedBetween) {
  ConventionalMemory memory;
  SharedMemory first(8192), second(8192);
  first.data()[4096] = 1;
  second.data()[4096] = 2;
  memory.map_window(0xD0000, 8192, first, 0);
  memory.map_window(0xD0000, 8192, first, 0);
  EXPECT_EQ(memory.at_linear(0xD1000)[0], 1);
  memory.map_window(0xD0000, 4096, second, 4096);  // the window's first half only
  EXPECT_EQ(memory.at_linear(0xD0000)[0], 2);
  memory.map_window(0xD0000, 8192, first, 0);
  EXPECT_EQ(memory.at_linear(0xD0000)[0], 0);
  EXPECT_EQ(memory.at_linear(0xD1000)[0], 1);
  memory.unmap_window(0xD0000, 8192);
  EXPECT_EQ(memory.at_linear(0xD1000)[0], 0);
  memory.map_window(0xD0000, 8192, first, 0);
  EXPECT_EQ(memory.at_linear(0xD1000)[0], 1);
  memory.reset();
  EXPECT_EQ(memory.at_linear(0xD1000)[0], 0);
  memory.map_window(0xD0000, 8192, first, 0);
  EXPECT_EQ(memory.at_linear(0xD1000)[0], 1);
}

// Each clear, the first and the later ones, zeroes every byte written in plain RAM since
// the last and leaves the windows showing their regions.
TEST(ConventionalMemoryTest, ClearingRamZeroesWhatWasWrittenAndKeepsTheWindows) {
  ConventionalMemory memory;
  SharedMemory video(4096);
  memory.map_window(0xA0000, 4096, video, 0);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const uint32_t places[] = {0x00000, 0x00400, 0x9FFFF, 0xC0100, 0x10FFFF};
    for (uint32_t linear : places) memory.at_linear(linear)[0] = static_cast<uint8_t>(round + 1);
    memory.at_linear(0xA0000)[5] = 9;
    memory.clear_ram();
    for (uint32_t linear : places) EXPECT_EQ(memory.at_linear(linear)[0], 0) << linear;
    EXPECT_EQ(memory.at_linear(0xA0000)[5], 9);
    EXPECT_EQ(video.data()[5], 9);
  }
}

// A region made after one that went away, perhaps at its address, is a new source.
TEST(ConventionalMemoryTest, ARegionMadeAfterAnotherWentIsMappedAfresh) {
  ConventionalMemory memory;
  for (uint8_t mark : {3, 4, 5}) {
    SharedMemory region(4096);
    region.data()[0] = mark;
    memory.map_window(0xE0000, 4096, region, 0);
    EXPECT_EQ(memory.at_linear(0xE0000)[0], mark);
  }
}

}  // namespace
}  // namespace platform
