// The picture file as the station's drawing changes it, in machine time.
#include "sim/screen_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "display/draw.h"
#include "display/vesa.h"
#include "display/video_mode.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "sim/display_adapter.h"
#include "tests/png_reader.h"
#include "tests/station_fixture.h"
#include "tests/test_clock.h"

namespace sim {
namespace {

// Runs the station's own drawing code against the simulated adapter and reads back the PNG file it
// leaves. Each test sets graphics mode, draws, and lets machine time pass with run_for, so the
// settle delay and the scan period decide when a write is due. QX_SCREEN points into the scratch
// directory, and written() tells a rewrite from a file that was merely there already.
class ScreenMonitorTest : public qx_test::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    picture = scratch() + "screen.png";
    // Can follow the base set-up, which builds the machine, because picture_path reads the
    // variable anew at each write.
    setenv("QX_SCREEN", picture.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QX_SCREEN");
    StationTest::TearDown();
  }
  bool picture_exists() const { return std::filesystem::exists(picture); }
  int written() const { return hardware().display->monitor.pictures_written(); }

  std::string picture;
};

using Rgb = std::array<uint8_t, 3>;

TEST_F(ScreenMonitorTest, DrawingReachesTheFileAsOnePictureShortlyAfter) {
  display::graphics_init();
  display::hline(0, 640, 0, 112);     // red at medium intensity
  display::hline(0, 640, 479, 63);    // white of the grey ramp
  display::put_pixel(320, 240, 120);  // green at medium intensity
  EXPECT_FALSE(picture_exists());
  qx_test::run_for(kPictureSettle);
  ASSERT_TRUE(picture_exists());
  EXPECT_EQ(written(), 1);
  auto png = qx_test::read_png(picture);
  ASSERT_TRUE(png);
  // 113 is a 6-bit level of 28 widened to 8 bits: 28 << 2 is 112, and 28 >> 4 adds 1.
  EXPECT_EQ(png->at(100, 0), (Rgb{113, 0, 0}));
  EXPECT_EQ(png->at(639, 479), (Rgb{255, 255, 255}));
  EXPECT_EQ(png->at(320, 240), (Rgb{0, 113, 0}));
  EXPECT_EQ(png->at(100, 100), (Rgb{0, 0, 0}));
}

TEST_F(ScreenMonitorTest, NothingIsRewrittenWhileThePictureStaysTheSame) {
  display::graphics_init();
  qx_test::run_for(kPictureSettle);
  ASSERT_TRUE(picture_exists());
  // With the file gone, a rewrite would show twice: the file would be back and the count would be
  // 2.
  std::filesystem::remove(picture);
  display::set_bank(3);  // adapter activity that changes nothing
  display::set_dac(0, 0, 0, 0);
  display::hline(0, 10, 0, 0);
  qx_test::run_for(4 * kPictureScan);
  EXPECT_FALSE(picture_exists());
  EXPECT_EQ(written(), 1);
}

TEST_F(ScreenMonitorTest, WritesThatNoDeviceSeesAreFoundByTheScan) {
  display::graphics_init();
  qx_test::run_for(kPictureSettle);
  *display::window(0) = 63;  // straight into the window, no bank switch or port
  // The longest wait: up to 500'000 until a scan finds the pixel, then 250'000 until the write it
  // schedules.
  qx_test::run_for(kPictureScan + kPictureSettle);
  EXPECT_EQ(written(), 2);
  EXPECT_EQ(qx_test::read_png(picture)->at(0, 0), (Rgb{255, 255, 255}));
}

TEST_F(ScreenMonitorTest, PaletteChangesShowToo) {
  display::graphics_init();
  display::put_pixel(1, 1, 200);
  qx_test::run_for(kPictureSettle);
  display::set_dac(200, 63, 0, 63);
  qx_test::run_for(kPictureSettle);
  EXPECT_EQ(qx_test::read_png(picture)->at(1, 1), (Rgb{255, 0, 255}));
}

TEST_F(ScreenMonitorTest, TextModeWritesThePictureSoFarAndStopsWatching) {
  display::graphics_init();
  display::hline(0, 640, 10, 112);
  display::hline(0, 640, 11, 32);  // grey of the ramp, not the adapter's blue
  // No settle time has passed, so the file can only come from the flush made before the mode
  // changes.
  display::set_video_mode(display::kTextMode);
  ASSERT_TRUE(picture_exists());
  EXPECT_EQ(qx_test::read_png(picture)->at(5, 10), (Rgb{113, 0, 0}));
  // Level 32 widened: 32 << 2 is 128, and 32 >> 4 adds 2.
  EXPECT_EQ(qx_test::read_png(picture)->at(5, 11), (Rgb{130, 130, 130}));
  *display::window(0) = 15;
  // Long enough for several scans, had leaving graphics mode not cancelled them.
  qx_test::run_for(4 * kPictureScan);
  EXPECT_EQ(written(), 1);
}

TEST_F(ScreenMonitorTest, ProgramEndWritesThePictureNotYetWritten) {
  display::graphics_init();
  qx_test::run_for(kPictureSettle);
  // The statement runs in a child process, whose counter is lost to this one; the file on disk is
  // what both share.
  EXPECT_EXIT(
      {
        std::fill_n(display::window(20 * 640), 640, uint8_t{112});  // no device sees this
        platform::exit_program(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(qx_test::read_png(picture)->at(5, 20), (Rgb{113, 0, 0}));
}

// A harness (the fuzz targets) ends the program many times in one process, each time on
// a fresh machine: the monitor of each writes its picture at its end.
TEST_F(ScreenMonitorTest, EveryMachineOfTheProcessWritesItsPictureAtItsEnd) {
  struct Ended {};
  // Takes the hook out again however the test is left, so that later tests do not get the
  // exception.
  struct HookRemoved {
    ~HookRemoved() { platform::set_exit_hook(nullptr); }
  } hook_removed;
  // Throwing leaves exit_program without ending the process, so the loop can go on to the next
  // machine.
  platform::set_exit_hook([](int) { throw Ended{}; });
  for (const auto& [index, shown] :
       {std::pair{uint8_t{112}, Rgb{113, 0, 0}}, std::pair{uint8_t{120}, Rgb{0, 113, 0}}}) {
    build_machine();
    display::graphics_init();
    // Gets the first picture written and out of the way, so the line drawn next is left for the
    // write at program end.
    qx_test::run_for(kPictureSettle);
    std::fill_n(display::window(20 * 640), 640, index);  // no device sees this
    EXPECT_THROW(platform::exit_program(0), Ended);
    // The two rounds use different colours, so a file left over from the first machine would fail
    // the second round.
    EXPECT_EQ(qx_test::read_png(picture)->at(5, 20), shown);
  }
}

TEST_F(ScreenMonitorTest, PictureGoesToQxScreenOrTheLogDirectory) {
  const std::string dir = scratch() + "Logs";
  std::filesystem::create_directory(dir);
  unsetenv("QX_SCREEN");
  unsetenv("QX_LOG");
  EXPECT_EQ(ScreenMonitor::picture_path(), "QX_SCREEN.PNG");
  // The value already ends in a backslash and picture_path adds another; the expected path still
  // has a single separator.
  setenv("QX_LOG", (dir + "\\").c_str(), 1);
  EXPECT_EQ(ScreenMonitor::picture_path(), dir + "/QX_SCREEN.PNG");
  setenv("QX_SCREEN", (scratch() + "LOGS\\now.png").c_str(), 1);
  EXPECT_EQ(ScreenMonitor::picture_path(), dir + "/now.png");  // DOS names: any letter case
  unsetenv("QX_LOG");
}

TEST_F(ScreenMonitorTest, UnwritablePictureIsReportedOnceAndTriedAgain) {
  std::string dir = scratch() + "later";
  picture = dir + "/screen.png";
  setenv("QX_SCREEN", picture.c_str(), 1);
  display::graphics_init();
  qx_test::run_for(kPictureSettle);
  display::put_pixel(0, 0, 9);
  // Covers several failed attempts, since each scan finds the picture still unwritten and
  // schedules the next one.
  qx_test::run_for(4 * kPictureScan);
  std::string errors = take_errors();
  EXPECT_NE(errors.find("QX graphics screen: cannot write " + picture), std::string::npos)
      << errors;
  // Searches from one character past the first message, so a second report would be found.
  EXPECT_EQ(errors.find("cannot write", errors.find("cannot write") + 1), std::string::npos)
      << errors;
  std::filesystem::create_directory(dir);
  // Nothing is drawn here: the picture that failed earlier still counts as unwritten, so a scan is
  // enough to bring it out.
  qx_test::run_for(kPictureScan + kPictureSettle);
  EXPECT_TRUE(picture_exists());
}

// A kept machine (the fuzz targets) powers on again and the station draws the same first
// screen: the file is the same byte for byte, and a place it cannot be written is reported
// as at the first start.
TEST_F(ScreenMonitorTest, AfterAPowerOnTheSameScreenGivesTheSameFileAndTheSameErrors) {
  const auto draw = [] {
    display::graphics_init();
    display::hline(0, 640, 0, 112);
    display::put_pixel(320, 240, 120);
  };
  const auto file_bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  draw();
  qx_test::run_for(kPictureSettle);
  const std::vector<uint8_t> first = file_bytes(picture);
  ASSERT_FALSE(first.empty());
  std::filesystem::remove(picture);

  hardware().display->power_on_reset();
  draw();
  qx_test::run_for(kPictureSettle);
  EXPECT_EQ(written(), 1);
  EXPECT_EQ(file_bytes(picture), first);

  hardware().display->power_on_reset();
  const std::string dir = scratch() + "later";
  picture = dir + "/screen.png";
  setenv("QX_SCREEN", picture.c_str(), 1);
  draw();
  qx_test::run_for(kPictureSettle);
  EXPECT_EQ(written(), 0);
  std::string errors = take_errors();
  EXPECT_NE(
      errors.find("QX graphics screen: cannot write " + picture + ": No such file or directory\n"),
      std::string::npos)
      << errors;
  std::filesystem::create_directory(dir);
  qx_test::run_for(kPictureScan + kPictureSettle);
  EXPECT_EQ(written(), 1);
  EXPECT_EQ(file_bytes(picture), first);
}

}  // namespace
}  // namespace sim
