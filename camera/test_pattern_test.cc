// tp: the two grey-scale patterns as they lie in EMS, and the checks that leave the
// buffer untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "camera/cameras.h"
#include "tests/camera_fixture.h"

namespace camera {
namespace {

// Fills the whole buffer with a marker before each test: 32 pages of 8192 words are the 512 x 512
// words of the pattern.
class TestPatternTest : public qx_test::CameraTest {
 protected:
  // 0xA5A5 is 42405, above the pattern's highest value of 16383, so it cannot be mistaken for a
  // pattern word.
  static constexpr uint16_t kMarker = 0xA5A5;
  void SetUp() override {
    CameraTest::SetUp();
    for (uint16_t page = 0; page < 32; ++page) {
      uint16_t* w = page_words(page);
      std::fill(w, w + 8192, kMarker);
    }
  }
  uint16_t* page_words(uint16_t page) {
    return reinterpret_cast<uint16_t*>(ems().page_data(current.misc->ems_handle, page));
  }
  uint16_t at(int line, int pixel) {
    const uint32_t i = uint32_t(line) * 512 + uint32_t(pixel);
    return page_words(uint16_t(i / 8192))[i % 8192];
  }
};

TEST_F(TestPatternTest, SixtyFourStepsInBlocksOf64Pixels) {
  const std::vector<uint8_t> header(current.header, current.header + kHeaderSize);
  // Both binnings are set first because tp refuses to run unless they are 1.
  run_line("sb 1 pb 1 tp 64");
  EXPECT_EQ(take_output(), "");
  EXPECT_EQ(at(0, 0), 255);
  EXPECT_EQ(at(0, 63), 255);
  EXPECT_EQ(at(0, 64), 511);
  EXPECT_EQ(at(63, 511), 2047);
  EXPECT_EQ(at(64, 0), 2303);  // block 8
  EXPECT_EQ(at(511, 511), 16383);
  // Steps of 37 and 29 do not divide the block size, so the samples fall at changing places within
  // the blocks.
  for (int line = 0; line < 512; line += 37)
    for (int pixel = 0; pixel < 512; pixel += 29)
      ASSERT_EQ(at(line, pixel), 256 * ((line / 64) * 8 + pixel / 64 + 1) - 1)
          << line << "," << pixel;
  EXPECT_EQ(current.misc->image_size, 524288);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), current.header));  // still no image to file
}

TEST_F(TestPatternTest, TwoHundredFiftySixStepsInBlocksOf32Pixels) {
  run_line("sb 1 pb 1 tp 256");
  EXPECT_EQ(at(0, 0), 63);
  EXPECT_EQ(at(0, 32), 127);
  EXPECT_EQ(at(32, 0), 64 * 17 - 1);
  EXPECT_EQ(at(511, 511), 16383);
  for (int line = 0; line < 512; line += 31)
    for (int pixel = 0; pixel < 512; pixel += 17)
      ASSERT_EQ(at(line, pixel), 64 * ((line / 32) * 16 + pixel / 32 + 1) - 1)
          << line << "," << pixel;
}

// The order of the cases matters, since settings carry over. "tp 100" shows that the scale is
// checked before the binning; "sb 1 tp 64" fails on the parallel binning alone, and the last case
// on the serial one alone.
TEST_F(TestPatternTest, RefusalsWriteNothing) {
  struct Case {
    const char* line;
    const char* message;
  };
  for (Case c : {Case{"tp", "ERROR: 'gray_scale' value expected. (64 or 256)\n"},
                 Case{"tp 100", "ERROR: 'gray_scale' value must be 64 or 256.\n"},
                 Case{"tp 64", "ERROR: serial and parallel binning must be one.\n"},
                 Case{"sb 1 tp 64", "ERROR: serial and parallel binning must be one.\n"},
                 Case{"sb 2 pb 1 tp 256", "ERROR: serial and parallel binning must be one.\n"}}) {
    SCOPED_TRACE(c.line);
    run_line(c.line);
    EXPECT_EQ(take_output(), c.message);
    // The first word tp would write, so it shows even a fill that stopped early.
    EXPECT_EQ(at(0, 0), kMarker);
    EXPECT_EQ(current.misc->image_size, 0);
  }
}

}  // namespace
}  // namespace camera
