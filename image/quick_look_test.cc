// The quick-look line: the centre mean at each binning, the line's fields, and when wthd
// writes it (the camera's flag, qx only) or cannot.
#include "image/quick_look.h"

#include <gtest/gtest.h>

#include "camera/cameras.h"
#include "interp/program.h"
#include "station/data_file.h"
#include "station/station_settings.h"
#include "tests/image_fixture.h"

namespace image {
namespace {

using qx_test::read_file;
using qx_test::Shot;

// The 16 x 16 centre of the unbinned CCD is the box `first` to `first + side - 1` in lines
// and columns of a binned image; its pixels count up from 1000, everything else is far off.
template <int kFirst, int kSide>
uint16_t centre_box(int line, int column) {
  bool inside =
      line >= kFirst && line < kFirst + kSide && column >= kFirst && column < kFirst + kSide;
  return inside ? uint16_t(1000 + (line - kFirst) * kSide + (column - kFirst)) : 60000;
}

class QuickLookTest : public qx_test::ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    station::settings.qlook[0] = 1;
    station::settings.quick_look_path = scratch() + "QLOOK.15";
  }
};

TEST_F(QuickLookTest, CentreMeanOfTheMiddle16x16CcdPixelsAtEachBinning) {
  struct Case {
    int binning;
    uint16_t (*image)(int, int);
    uint32_t mean;  // 1000 + (side * side - 1) / 2, rounded down
  };
  const Case cases[] = {
      {1, centre_box<248, 16>, 1127},
      {2, centre_box<124, 8>, 1031},
      {4, centre_box<62, 4>, 1007},
      {8, centre_box<31, 2>, 1001},
  };
  for (const Case& c : cases) {
    take_image(Shot{.binning = c.binning}, c.image);
    EXPECT_EQ(centre_mean(camera::current.misc->ems_handle, c.binning, c.binning), c.mean)
        << c.binning;
  }
  EXPECT_EQ(centre_mean(camera::current.misc->ems_handle, 0, 2), 0u);
}

TEST_F(QuickLookTest, WthdAppendsOneLinePerImageOfACameraWithTheFlag) {
  take_image(Shot{.exposure = 7, .binning = 2}, centre_box<124, 8>);
  run_line("wthd");
  run_line("wthd");
  camera::select_camera(1);
  take_image(Shot{.binning = 2}, centre_box<124, 8>);
  run_line("wthd");  // camera 1's flag is off
  EXPECT_EQ(read_file(scratch() + "QLOOK.15"),
            "0 2    7 21:30:05 1031\n"
            "0 2    7 21:30:05 1031\n");
  EXPECT_EQ(quick_look_line(1, 4, 999, station::TimeRecord{3, 4, 5, 99}, 70000),
            "1 4  999 03:04:05 70000\n");
}

TEST_F(QuickLookTest, AQuickLookFileThatCannotBeOpenedOrWrittenIsReportedAndTheImageCounts) {
  station::settings.quick_look_path = scratch() + "NODIR\\QLOOK.15";
  take_image(Shot{}, centre_box<124, 8>);
  run_line("wthd");
  std::string writing = "Writing " + scratch() + "IMAGES\\AURORAL\\CAM0\\FILT2\\A1502030.000\n";
  EXPECT_EQ(take_output(), writing + "Could not open quick look file.\n");
  EXPECT_EQ(station::data_record.auroral_seq[2], 1);

  restart("disk.fail.ql = QLOOK.* 1 enospc\n");
  station::settings.quick_look_path = scratch() + "QLOOK.15";
  take_image(Shot{}, centre_box<124, 8>);
  run_line("wthd");
  EXPECT_EQ(take_output(), "Writing " + scratch() +
                               "IMAGES\\AURORAL\\CAM0\\FILT2\\A1502030.001\n"
                               "Could not write quick look file.\n");
}

TEST_F(QuickLookTest, QxbWritesNoQuickLookLine) {
  interp::set_program(interp::Program::kQxb);
  take_image(Shot{}, centre_box<124, 8>);
  run_line("wthd");
  EXPECT_EQ(read_file(scratch() + "QLOOK.15"), "");
}

}  // namespace
}  // namespace image
