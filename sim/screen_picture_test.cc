// What a capture of the adapter holds, and the PNG file it becomes.
#include "sim/screen_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/png_reader.h"
#include "tests/temp_dir.h"

namespace sim {
namespace {

// Checks captures, comparisons and PNG files against a simulated adapter whose video memory the
// tests write directly. SetUp() puts the adapter into graphics mode through its BIOS call, and the
// tests then change pixels, DAC entries or the sequencer and look at the result. File tests use a
// fresh encoding as the measure for the caching writer, comparing whole files byte for byte. They
// also count the entries in the temporary directory, so a leftover temporary file makes them fail.
class ScreenPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Regs r;
    // VBE function 4F02h sets the mode given in BX, here 101h, 640 x 480 with 256 colours.
    r.ax = 0x4F02;
    r.bx = 0x0101;
    bios.call(r);
  }

  platform::ConventionalMemory memory;
  VgaDac dac;
  VgaSequencer sequencer;
  // Built from the three members above, which therefore have to be declared before it.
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
  // Entry 6 starts at byte 18 and its green is byte 19; level 21 expands to 84 | 1 = 85.
  EXPECT_EQ(p.palette[6 * 3 + 1], 85);  // brown's green, 21 of 63

  // The word puts 01h in the index port and 21h in the data port after it: the clocking mode
  // register, with bit 5 turning the screen off.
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
         // One index write and then three data writes, in the order red, green, blue, load a
         // single DAC entry.
         dac.write8(VgaDac::kDacWriteIndex, 200);
         for (uint8_t level : {1, 2, 3}) dac.write8(VgaDac::kDacData, level);
       },
       false},
      {"the pixel mask", [this] { dac.write8(VgaDac::kPixelMask, 0x0F); }, false},
      {"blanking", [this] { sequencer.write16(VgaSequencer::kIndex, 0x2101); }, false},
  };
  for (const Case& c : cases) {
    SetUp();  // the mode set clears video memory and loads the default palette
    // Register 1 with bit 5 clear: the screen is on, so each case starts from a visible picture.
    sequencer.write16(VgaSequencer::kIndex, 0x0101);
    bios.video_memory()[7] = 3;
    const ScreenPicture before = capture_picture(bios, dac, sequencer);
    c.make();
    EXPECT_EQ(still_shown(before, bios, dac, sequencer), c.shown_after) << c.change;
    // The same answer is asked of a new capture, which ties still_shown() to its definition: it
    // must be true exactly when the captures are equal.
    EXPECT_EQ(capture_picture(bios, dac, sequencer) == before, c.shown_after) << c.change;
  }
  // A blanked screen shows a black picture and nothing else.
  const ScreenPicture blank = capture_picture(bios, dac, sequencer);
  // This relies on the blanking case being the last in the table, since it leaves the screen off.
  EXPECT_TRUE(still_shown(blank, bios, dac, sequencer));
  sequencer.write16(VgaSequencer::kIndex, 0x0101);
  EXPECT_FALSE(still_shown(blank, bios, dac, sequencer));
}

TEST_F(ScreenPictureTest, PngHoldsThePictureAndNoTemporaryStays) {
  // The 640 pixels of the row run through all 256 indices twice and through the first 128 once
  // more, so each palette entry is checked in the file.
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
  // The only entry is screen.png itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(ScreenPictureTest, UnwritablePlaceIsReported) {
  std::string error;
  EXPECT_FALSE(
      write_picture_png(capture_picture(bios, dac, sequencer), dir + "/no/such/dir.png", error));
  EXPECT_FALSE(error.empty());
}

// The bytes of the file at `path`, empty when there is none.
std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(ScreenPictureTest, KeptEncodingWritesWhatAFreshEncodingWritesUntilThePictureChanges) {
  struct Case {
    const char* change;
    std::function<void(ScreenPicture&)> make;
  };
  // The palette cases flip a bit instead of storing a value, so they make a difference whatever
  // colour was there before.
  const Case cases[] = {
      {"nothing", [](ScreenPicture&) {}},
      {"a pixel", [](ScreenPicture& p) { p.pixels[640 * 240 + 320] = 9; }},
      {"the last pixel", [](ScreenPicture& p) { p.pixels.back() = 1; }},
      {"a palette entry", [](ScreenPicture& p) { p.palette[3 * 200 + 1] ^= 0x40; }},
      {"the last colour", [](ScreenPicture& p) { p.palette.back() ^= 1; }},
  };
  for (int x = 0; x < 640; ++x) bios.video_memory()[x] = static_cast<uint8_t>(x % 256);
  const ScreenPicture first = capture_picture(bios, dac, sequencer);
  std::string error;
  ASSERT_TRUE(write_picture_png(first, dir + "/first.png", error)) << error;
  const std::vector<uint8_t> first_file = file_bytes(dir + "/first.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // A new writer for each case, so that it holds nothing but the first picture when the changed
    // one arrives.
    PicturePngWriter writer;
    ASSERT_TRUE(writer.write(first, dir + "/kept.png", error)) << error;
    ScreenPicture next = first;
    c.make(next);
    ASSERT_TRUE(write_picture_png(next, dir + "/fresh.png", error)) << error;
    ASSERT_TRUE(writer.write(next, dir + "/kept.png", error)) << error;
    const std::vector<uint8_t> fresh = file_bytes(dir + "/fresh.png");
    EXPECT_EQ(file_bytes(dir + "/kept.png"), fresh);
    // Guards the test itself: if a changed picture gave the same file as the first, the comparison
    // above could not tell old kept bytes from new ones.
    EXPECT_EQ(fresh == first_file, next == first);
    ASSERT_NE(writer.last_written(), nullptr);
    EXPECT_TRUE(*writer.last_written() == next);
    // And back to the first picture: its own bytes, not the ones kept for the change.
    ASSERT_TRUE(writer.write(first, dir + "/kept.png", error)) << error;
    EXPECT_EQ(file_bytes(dir + "/kept.png"), first_file);
  }
  // The three are first.png, kept.png and fresh.png.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 3);  // no temporary
}

TEST_F(ScreenPictureTest, PicturesShownInTurnEachGetTheirOwnFreshBytes) {
  // More pictures than the writer keeps, coming back in turn and after being dropped.
  constexpr int kPictures = 6;
  std::vector<ScreenPicture> pictures;
  std::vector<std::vector<uint8_t>> fresh;
  std::string error;
  for (int k = 0; k < kPictures; ++k) {
    // Earlier pixels stay set, so picture 2 holds 1, 2, 3 in columns 0 to 2 of row 100, and no two
    // pictures are equal.
    bios.video_memory()[640 * 100 + k] = static_cast<uint8_t>(k + 1);
    pictures.push_back(capture_picture(bios, dac, sequencer));
    ASSERT_TRUE(write_picture_png(pictures[k], dir + "/fresh.png", error)) << error;
    fresh.push_back(file_bytes(dir + "/fresh.png"));
  }
  PicturePngWriter writer;
  // With four kept, the second 0 is found again, 4 pushes out 1, and 5 pushes out 2. The later 1
  // is encoded anew and pushes out 0, which is encoded anew in its turn; the next 0 and the 5 are
  // found, and the final 2 and 3 are encoded again.
  for (int k : {0, 1, 2, 0, 3, 4, 5, 1, 0, 0, 5, 2, 3}) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(writer.write(pictures[k], dir + "/kept.png", error)) << error;
    EXPECT_EQ(file_bytes(dir + "/kept.png"), fresh[k]);
    ASSERT_NE(writer.last_written(), nullptr);
    EXPECT_TRUE(*writer.last_written() == pictures[k]);
  }
}

TEST_F(ScreenPictureTest, WriteErrorAfterAKeptEncodingIsReportedAsBeforeAndKeepsIt) {
  const ScreenPicture picture = capture_picture(bios, dac, sequencer);
  const ScreenPicture changed = [&] {
    ScreenPicture p = picture;
    p.pixels[5] = 7;
    return p;
  }();
  const std::string unwritable = dir + "/no/such/dir.png";
  std::string fresh_error;
  // Gives the message of a plain write to this place, which both writes through the class below
  // must repeat exactly.
  ASSERT_FALSE(write_picture_png(picture, unwritable, fresh_error));

  PicturePngWriter writer;
  std::string error;
  ASSERT_TRUE(writer.write(picture, dir + "/a.png", error)) << error;
  for (const ScreenPicture* p : {&picture, &changed}) {  // the kept bytes, then a new encoding
    // Emptied so that the second pass cannot succeed on the message left by the first.
    error.clear();
    EXPECT_FALSE(writer.write(*p, unwritable, error));
    EXPECT_EQ(error, fresh_error);
    ASSERT_NE(writer.last_written(), nullptr);
    EXPECT_TRUE(*writer.last_written() == picture);  // the picture of the last success
  }
  // Only a.png is there: neither failed write left anything behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary
}

}  // namespace
}  // namespace sim
