// What a capture of the adapter holds, and the PNG file it becomes.
#include "sim/screen_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/png_reader.h"
#include "tests/temp_dir.h"

namespace sim {
namespace {

class ScreenPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Regs r;
    r.ax = 0x4F02;
    r.bx = 0x0101;
    bios.call(r);
  }

  platform::ConventionalMemory memory;
  VgaDac dac;
  VgaSequencer sequencer;
  VbeBios bios{VbeConfig{}, memory, dac, sequencer};
  qx_test::TempDir temp{"qx-picture"};
  const std::string& dir = temp.path();
};

TEST_F(ScreenPictureTest, CaptureShowsTheScreenThroughThePaletteOrBlackWhenBlanked) {
  bios.video_memory()[0] = 40;              // red
  bios.video_memory()[640 * 480 - 1] = 15;  // white, the last pixel shown
  bios.video_memory()[640 * 480] = 15;      // past the screen: not shown
  ScreenPicture p = capture_picture(bios, dac, sequencer);
  ASSERT_EQ(p.pixels.size(), size_t{640 * 480});
  EXPECT_EQ(p.pixels[0], 40);
  EXPECT_EQ(p.pixels.back(), 15);
  EXPECT_EQ(p.palette[40 * 3], 255);
  EXPECT_EQ(p.palette[40 * 3 + 1], 0);
  EXPECT_EQ(p.palette[6 * 3 + 1], 85);  // brown's green, 21 of 63

  sequencer.write16(VgaSequencer::kIndex, 0x2101);
  ScreenPicture blank = capture_picture(bios, dac, sequencer);
  EXPECT_TRUE(
      std::all_of(blank.pixels.begin(), blank.pixels.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(
      std::all_of(blank.palette.begin(), blank.palette.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(ScreenPictureTest, StillShownUntilPixelPaletteOrBlankingChanges) {
  struct Case {
    const char* change;
    std::function<void()> make;
    bool shown_after;
  };
  const Case cases[] = {
      {"nothing", [] {}, true},
      {"past the screen", [this] { bios.video_memory()[640 * 480] = 9; }, true},
      {"a pixel", [this] { bios.video_memory()[1234] = 9; }, false},
      {"the last pixel", [this] { bios.video_memory()[640 * 480 - 1] = 9; }, false},
      {"a colour",
       [this] {
         dac.write8(VgaDac::kDacWriteIndex, 200);
         for (uint8_t level : {1, 2, 3}) dac.write8(VgaDac::kDacData, level);
       },
       false},
      {"the pixel mask", [this] { dac.write8(VgaDac::kPixelMask, 0x0F); }, false},
      {"blanking", [this] { sequencer.write16(VgaSequencer::kIndex, 0x2101); }, false},
  };
  for (const Case& c : cases) {
    SetUp();  // the mode set clears video memory and loads the default palette
    sequencer.write16(VgaSequencer::kIndex, 0x0101);
    bios.video_memory()[7] = 3;
    const ScreenPicture before = capture_picture(bios, dac, sequencer);
    c.make();
    EXPECT_EQ(still_shown(before, bios, dac, sequencer), c.shown_after) << c.change;
    EXPECT_EQ(capture_picture(bios, dac, sequencer) == before, c.shown_after) << c.change;
  }
  // A blanked screen shows a black picture and nothing else.
  const ScreenPicture blank = capture_picture(bios, dac, sequencer);
  EXPECT_TRUE(still_shown(blank, bios, dac, sequencer));
  sequencer.write16(VgaSequencer::kIndex, 0x0101);
  EXPECT_FALSE(still_shown(blank, bios, dac, sequencer));
}

TEST_F(ScreenPictureTest, PngHoldsThePictureAndNoTemporaryStays) {
  for (int x = 0; x < 640; ++x) bios.video_memory()[x] = static_cast<uint8_t>(x % 256);
  ScreenPicture p = capture_picture(bios, dac, sequencer);
  std::string path = dir + "/screen.png", error;
  ASSERT_TRUE(write_picture_png(p, path, error)) << error;
  auto back = qx_test::read_png(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 640);
  EXPECT_EQ(back->height, 480);
  for (int x = 0; x < 640; ++x) {
    const uint8_t* c = &p.palette[size_t(x % 256) * 3];
    EXPECT_EQ(back->at(x, 0), (std::array<uint8_t, 3>{c[0], c[1], c[2]})) << x;
  }
  EXPECT_EQ(back->at(5, 5), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(ScreenPictureTest, UnwritablePlaceIsReported) {
  std::string error;
  EXPECT_FALSE(
      write_picture_png(capture_picture(bios, dac, sequencer), dir + "/no/such/dir.png", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace sim
