// bin4x4: each output pixel is the 16-bit sum of its 2 x 2 block, worked in place; the
// image is then 4 x 4 binned for wthd and the next readout; other images are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "camera/cameras.h"
#include "tests/image_fixture.h"

namespace image {
namespace {

using qx_test::Shot;

uint16_t all_1000(int, int) { return 1000; }
uint16_t all_20000(int, int) { return 20000; }
// Distinct values, so a pixel summed from the wrong block shows.
uint16_t mixed(int line, int column) {
  return uint16_t(line * 977 + column * 31 + (line ^ column));
}

class Bin4x4Test : public qx_test::ImageTest {
 protected:
  uint16_t result_pixel(int line, int column) {
    uint32_t word = uint32_t(line * 128 + column);
    std::string page = ems_page(int(word / 8192));
    uint16_t v;
    std::memcpy(&v, page.data() + 2 * (word % 8192), 2);
    return v;
  }
};

TEST_F(Bin4x4Test, EveryPixelIsTheSumOfItsBlockWrappingAt65536) {
  struct Case {
    uint16_t (*image)(int, int);
    uint16_t first;  // result pixel (0, 0)
  };
  // 4 x 20000 = 80000 wraps to 14464; mixed: 0 + 32 + 978 + 1008.
  for (auto [image, first] : {Case{all_1000, 4000}, Case{all_20000, 14464}, Case{mixed, 2018}}) {
    take_image(Shot{}, image);
    const std::string untouched = ems_page(2) + ems_page(7);
    run_line("bin4x4");
    for (int r = 0; r < 128; ++r) {
      for (int k = 0; k < 128; ++k) {
        uint16_t expected = uint16_t(image(2 * r, 2 * k) + image(2 * r, 2 * k + 1) +
                                     image(2 * r + 1, 2 * k) + image(2 * r + 1, 2 * k + 1));
        ASSERT_EQ(result_pixel(r, k), expected) << r << "," << k;
      }
    }
    EXPECT_EQ(result_pixel(0, 0), first);
    EXPECT_EQ(ems_page(2) + ems_page(7), untouched);
  }
}

TEST_F(Bin4x4Test, TheImageIsThen4x4ForTheFileAndTheNextReadout) {
  take_image(Shot{}, all_1000);
  run_line("bin4x4");
  EXPECT_EQ(take_output(), "");
  camera::CAM_EXP exp = camera::header_exp(camera::current.header);
  EXPECT_EQ(exp.sbin, 4);
  EXPECT_EQ(exp.pbin, 4);
  EXPECT_EQ(camera::header_misc(camera::current.header).image_size, 32768);
  EXPECT_EQ(camera::current.exp->sbin, 4);
  EXPECT_EQ(camera::current.exp->pbin, 4);
  EXPECT_EQ(camera::current.misc->image_size, 65536);  // the live record keeps its value
  run_line("wthd");
  std::string file = qx_test::read_file(image_path("AURORAL/CAM0/FILT2/A1502030.000"));
  ASSERT_EQ(file.size(), 33280u);
  EXPECT_EQ(file.substr(512), ems_page(0) + ems_page(1));
  EXPECT_EQ(camera::current.misc->pixel_min, 4000);
  EXPECT_EQ(camera::current.misc->pixel_max, 4000);
}

TEST_F(Bin4x4Test, OnlyA2x2ImageIsBinned) {
  run_line("bin4x4");  // no image
  take_image(Shot{.binning = 1}, mixed);
  const std::string before = ems_page(0);
  run_line("bin4x4");
  take_image(Shot{}, all_1000);
  run_line("bin4x4");
  run_line("bin4x4");  // a second time
  const std::string refused = "ERROR: No 2 x 2 binned image to bin for this camera.\n";
  EXPECT_EQ(take_output(), refused + refused + refused);
  EXPECT_EQ(camera::header_exp(camera::current.header).sbin, 4);
  EXPECT_EQ(result_pixel(0, 0), 4000);
  take_image(Shot{.binning = 1}, mixed);
  EXPECT_EQ(ems_page(0), before);
}

}  // namespace
}  // namespace image
