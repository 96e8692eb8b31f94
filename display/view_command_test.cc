// The view screen drawn from known images: placement by binning, grey shift, histograms,
// labels, the frame and its time grid, the temperature panels, the binning fatal end, and
// a golden picture of a whole screen.
#include "display/view_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "camera/cameras.h"
#include "display/bottom_line.h"
#include "display/vesa.h"
#include "image/ems.h"
#include "interp/interp_state.h"
#include "sim/display_adapter.h"
#include "sim/screen_picture.h"
#include "station/sample_history.h"
#include "station/station_settings.h"
#include "station/view_mask.h"
#include "tests/camera_fixture.h"
#include "tests/png_reader.h"
#include "tests/screen_text.h"

namespace display {
namespace {

using PixelOf = std::function<uint16_t(int line, int x)>;

class ViewTest : public qx_test::CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    station::build_view_mask();
    station::history_index = station::history_count = 0;
    station::clear_sample_history();
    interp::console_on = 0;
    graphics_init();
  }
  void TearDown() override {
    interp::console_on = 1;
    CameraTest::TearDown();
  }
  // Puts an image of binning b into camera c's buffer and records.
  void image(int c, int b, const PixelOf& pixel) {
    camera::CameraSlot& slot = camera::camera_slots[c];
    slot.exp.sbin = slot.exp.pbin = static_cast<int16_t>(b);
    int width = 512 / b;
    auto* words = reinterpret_cast<uint16_t*>(image::ems_window(0));
    for (int p = 0; p < 32 / (b * b); ++p) {
      image::ems_map(0, slot.misc.ems_handle, static_cast<uint16_t>(p));
      for (uint32_t k = 0; k < image::kEmsPageWords; ++k) {
        uint32_t i = p * image::kEmsPageWords + k;
        words[k] = pixel(static_cast<int>(i / width), static_cast<int>(i % width));
      }
    }
  }
  uint8_t at(int x, int y) { return hardware().display->bios.video_memory()[y * 640 + x]; }
  int count(int x0, int y0, int x1, int y1, uint8_t colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y) == colour;
    return n;
  }
};

TEST_F(ViewTest, NothingHappensWhileTheConsoleIsShown) {
  interp::console_on = 1;
  hardware().display->bios.video_memory()[1000] = 7;
  EXPECT_EQ(run_line("view"), "");
  EXPECT_EQ(at(1000 % 640, 1000 / 640), 7);
  EXPECT_EQ(take_output(), "");
}

TEST_F(ViewTest, GreyShiftHistogramsAndPlacementOfTwoByTwoImages) {
  image(0, 2, [](int, int) { return uint16_t{1000}; });
  image(1, 2, [](int, int) { return uint16_t{3000 | 0x4000}; });  // bits above 14 are ignored
  EXPECT_EQ(run_line("view"), "");
  // 1000 needs a shift of 4 bits: grey 62. 3000 needs 6: grey 46.
  EXPECT_EQ(at(384 + 10, 10), 1000 >> 4);
  EXPECT_EQ(at(100, 100), 3000 >> 6);
  EXPECT_EQ(camera::camera_slots[0].misc.pixel_max, 1000);
  EXPECT_EQ(camera::camera_slots[1].misc.pixel_min, 3000);
  // One full-length bar each: bin 15 (row 240) to the right, bin 46 (row 209) to the left.
  EXPECT_EQ(count(320, 240, 383, 241, 75), 63);
  EXPECT_EQ(count(320, 239, 383, 240, 75), 0);
  EXPECT_EQ(count(257, 209, 320, 210, 67), 63);
  // Labels: the grey shifts and camera names are drawn in their colours.
  EXPECT_GT(count(591, 233, 640, 247, 109), 0);
  EXPECT_GT(count(207, 233, 256, 247, 109), 0);
  EXPECT_GT(count(384, 1, 416, 15, 112), 0);
  EXPECT_EQ(camera::current.number, 0);
}

TEST_F(ViewTest, FourByFourImagesAreCentredAndOneByOneImagesSampled) {
  image(0, 4, [](int line, int x) { return static_cast<uint16_t>(line == 5 && x == 5 ? 64 : 32); });
  image(1, 1, [](int line, int x) { return static_cast<uint16_t>((line % 2 || x % 2) ? 64 : 32); });
  run_line("view");
  // A largest value of 64 needs no shift; 64 itself is shown as the top grey 63.
  EXPECT_EQ(at(448 + 5, 63 + 5), 63);
  EXPECT_EQ(at(448 + 6, 63 + 5), 32);
  EXPECT_EQ(at(448 - 1, 63 + 5), 0);  // nothing left of the 128 x 128 picture
  // A 1 x 1 image shows its even pixels of even lines only: all 32 there.
  EXPECT_EQ(count(5, 20, 250, 230, 32), 245 * 210);
}

TEST_F(ViewTest, TimeGridFollowsTheSamplingInterval) {
  for (uint16_t interval : {15, 30}) {
    station::settings.sampling_interval = interval;
    run_line("view");
    int step = 900 / interval;
    for (int x = 319 - step; x > 42; x -= step) {
      EXPECT_EQ(at(x, 257), 163) << x;
      EXPECT_EQ(at(x, 266), 163) << x;
      EXPECT_NE(at(x, 268), 163) << x;  // the dash ends
      EXPECT_EQ(at(x, 272), 163) << x;
    }
    EXPECT_NE(at(319 - step + 1, 257), 163);
    EXPECT_EQ(at(638 - step, 257), 163);
  }
  station::settings.sampling_interval = 1000;  // no whole step: no grid, and no hang
  run_line("view");
  EXPECT_NE(at(319 - 60, 257), 163);
}

TEST_F(ViewTest, TemperaturePanelsPlotTheHistoryNewestAtTheRight) {
  for (int k = 0; k < 3; ++k) {
    station::sample_history[0][k] = {int16_t(100 + 10 * k), 0, -50, -300, 25, {}};
    ++station::history_count;
    ++station::history_index;
  }
  run_line("view");
  // Newest sample (k = 2: tei 12.0) at x = 638; the one before at 637.
  EXPECT_EQ(at(638, 376 - (2 * 120) / 5), 64);
  EXPECT_EQ(at(637, 376 - (2 * 110) / 5), 64);
  EXPECT_EQ(at(638, -44 - (-300)), 120);  // tcf -30.0 at row 256
  EXPECT_EQ(at(638, 376 - (2 * -50) / 5), 78);
  // Camera 1 is enabled too but has no samples: its values are drawn, no points.
  EXPECT_EQ(count(43, 257, 318, 467, 64), 0);
}

// Texts drawn again in the same place replace what stood there: camera 1's date and time
// replace camera 0's, a status line the one before, and the frame round them stays whole.
TEST_F(ViewTest, TextsRedrawnInPlaceReplaceTheEarlierOnes) {
  camera::camera_slots[0].misc.exp_date = {15, 3, 2026, 0, 0};
  camera::camera_slots[0].misc.exp_time = {21, 30, 5, 0};
  camera::camera_slots[1].misc.exp_date = {16, 4, 2027, 0, 0};
  camera::camera_slots[1].misc.exp_time = {4, 12, 48, 0};
  run_line("view");
  const qx_test::ColourAt index = [this](int x, int y) { return at(x, y); };
  EXPECT_EQ(qx_test::pixels_not_showing(index, 35, 115, 35, "2027/04/16", 10, 0), 0);
  EXPECT_EQ(qx_test::pixels_not_showing(index, 185, 249, 185, "04:12:48", 8, 0), 0);

  draw_status_line("21:30:00.00    123/2047 MB available");
  const std::string wide = "21:32:01.00   3000000/7000000 MB available";
  draw_status_line(wide.c_str());
  EXPECT_EQ(qx_test::pixels_not_showing(index, 249, 639, 322, wide, 39, 0), 0);
  EXPECT_EQ(count(0, 467, 639, 468, 163), 639);  // the frame's lines above and below
  EXPECT_EQ(count(0, 479, 639, 480, 163), 639);
  EXPECT_EQ(count(639, 0, 640, 479, 163), 479);  // and its right line
  EXPECT_EQ(count(0, 0, 1, 479, 163), 479);      // its left line: nothing wrapped round
}

TEST_F(ViewTest, UnsupportedBinningEndsTheProgram) {
  camera::camera_slots[1].exp.sbin = 8;
  camera::camera_slots[1].exp.pbin = 8;
  EXPECT_EXIT(run_line("view"), ::testing::ExitedWithCode(255), "");
}

TEST_F(ViewTest, WholeScreenMatchesTheGoldenPicture) {
  // A disc of sky with a bright arc on each camera, and an hour of temperature samples.
  auto sky = [](double arc_centre) {
    return [arc_centre](int line, int x) {
      double dx = x - 127.5, dy = line - 127.5, r = std::sqrt(dx * dx + dy * dy);
      if (r > 128) return uint16_t{20};
      double arc = std::exp(-std::pow((dy - arc_centre + dx * dx / 300.0) / 6.0, 2));
      return static_cast<uint16_t>(400 + 30 * r / 128 + 2500 * arc);
    };
  };
  image(0, 2, sky(-20));
  image(1, 2, sky(30));
  for (int c : {0, 1}) {
    camera::MISC& m = camera::camera_slots[c].misc;
    m.exp_type = static_cast<uint8_t>(c == 0 ? 1 : 3);
    m.exp_scale = 1000;
    camera::camera_slots[c].exp.exposure = 30;
    std::memcpy(m.filter_name, c == 0 ? "5577" : "6300", 5);
    m.exp_date = {15, 3, 2026, 0, 0};
    m.exp_time = {21, 30, 5, 0};
  }
  for (int k = 0; k < 240; ++k) {
    auto t = static_cast<int16_t>(k);
    station::sample_history[0][k] = {int16_t(150 - t / 8),   int16_t(-120 + t / 10), int16_t(50),
                                     int16_t(-300 - t / 20), int16_t(100),           {}};
    station::sample_history[1][k] = {int16_t(140),  int16_t(-125), int16_t(45 + t / 12),
                                     int16_t(-310), int16_t(95),   {}};
  }
  station::history_count = station::history_index = 240;
  run_line("view");
  sim::ScreenPicture now = sim::capture_picture(hardware().display->bios, hardware().display->dac,
                                                hardware().display->sequencer);
  std::string golden = std::string(QX_SOURCE_DIR) + "/tests/golden/view_screen.png";
  if (std::getenv("QX_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
    std::string error;
    ASSERT_TRUE(sim::write_picture_png(now, golden, error)) << error;
  }
  auto expected = qx_test::read_png(golden);
  ASSERT_TRUE(expected) << golden;
  std::string written = scratch() + "now.png";
  std::string error;
  ASSERT_TRUE(sim::write_picture_png(now, written, error)) << error;
  auto actual = qx_test::read_png(written);
  ASSERT_TRUE(actual);
  EXPECT_EQ(actual->width, 640);
  EXPECT_EQ(actual->rgb == expected->rgb, true) << "view differs from " << golden;
}

}  // namespace
}  // namespace display
