// The automatic stretch: percentile clipping, white at the converter's ceiling, flat and
// saturated frames showing their level, and the ceiling a header's data_bits give.
#include "qxfile/stretch.h"

#include <gtest/gtest.h>

#include <vector>

namespace qxfile {
namespace {

// Feeds small made-up histograms to auto_stretch and compares the resulting greys with values
// worked out by hand. This helper expands pairs of count and repetitions into a histogram, so a
// case can state its population directly; the cases use 1000 pixels, which makes half a percent
// five pixels. The last test covers the ceiling that the stretch takes as input.
Histogram histogram(const std::vector<std::pair<uint16_t, int>>& levels) {
  Histogram h;
  for (auto [value, times] : levels)
    for (int i = 0; i < times; ++i) h.add(value);
  return h;
}

TEST(StretchTest, ClipsTheDarkestAndBrightestHalfPercent) {
  Histogram h;
  // One pixel at each count from 1000 to 1999: the 0.5th percentile is the fifth value, 1004, and
  // the 99.5th is the 995th, 1994.
  for (int v = 0; v < 1000; ++v) h.add(static_cast<uint16_t>(1000 + v));
  Stretch s = auto_stretch(h, kStationCeiling);
  EXPECT_EQ(s.black, 1004);
  EXPECT_EQ(s.white, 1994);
  EXPECT_EQ(s.grey(900), 0);
  EXPECT_EQ(s.grey(1004), 0);
  // Midway and rounded: (495 * 255 + 495) / 990 = 128.
  EXPECT_EQ(s.grey(1499), 128);
  EXPECT_EQ(s.grey(1994), 255);
  EXPECT_EQ(s.grey(kStationCeiling), 255);
}

TEST(StretchTest, CeilingIsWhiteAndFlatFramesShowTheirLevel) {
  struct Case {
    const char* frame;
    std::vector<std::pair<uint16_t, int>> levels;
    uint16_t ceiling;
    std::vector<std::pair<uint16_t, uint8_t>> greys;  // count -> grey
  };
  // Three dark pixels in 1000 are below half a percent, so both percentiles meet at 16383 and the
  // frame is treated as flat; 500 then gives (500 * 255 + 8191) / 16383 = 8. In the star case
  // white is 900, so the star clips to 255.
  const Case cases[] = {
      {"saturated", {{16383, 1000}}, 16383, {{16383, 255}}},
      {"saturated but for a few dark pixels",
       {{16383, 997}, {500, 3}},
       16383,
       {{16383, 255}, {500, 8}}},
      {"mostly saturated", {{16383, 900}, {2000, 100}}, 16383, {{16383, 255}, {2000, 0}}},
      {"flat bias", {{500, 1000}}, 16383, {{500, 8}}},
      {"flat mid-scale", {{8192, 1000}}, 16383, {{8192, 128}}},
      {"flat zero", {{0, 1000}}, 16383, {{0, 0}}},
      {"flat above the ceiling (bin4x4 sums)", {{40000, 1000}}, 16383, {{40000, 255}}},
      {"flat on a 12-bit converter", {{4095, 1000}}, 4095, {{4095, 255}, {2048, 128}}},
      {"sky with a saturated star",
       {{600, 990}, {900, 8}, {16383, 2}},
       16383,
       {{600, 0}, {16383, 255}}},
      {"sums above the ceiling keep their contrast",
       {{2000, 500}, {30000, 500}},
       16383,
       {{2000, 0}, {16383, 131}, {30000, 255}}},
  };
  for (const Case& c : cases) {
    Stretch s = auto_stretch(histogram(c.levels), c.ceiling);
    ASSERT_LT(s.black, s.white) << c.frame;
    for (auto [count, grey] : c.greys)
      EXPECT_EQ(s.grey(count), grey) << c.frame << ": count " << count;
  }
}

TEST(StretchTest, CeilingFollowsTheHeadersDataBits) {
  camera::CAM_SYS sys{};
  // A width of n bits gives 2^n - 1, so 12 gives 4095; a width of 0 falls back to the station's
  // 16383.
  for (auto [bits, ceiling] : {std::pair{14u, 16383}, {12u, 4095}, {16u, 65535}, {0u, 16383}}) {
    sys.set_data_bits(bits);
    EXPECT_EQ(converter_ceiling(sys), ceiling) << bits << " bits";
  }
}

}  // namespace
}  // namespace qxfile
