// The image summary from pages as they pass: the quick-look centre box at each binning,
// the saturated fraction of the image's own pixels only.
#include "image/image_summary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/ems.h"
#include "image/quick_look.h"

namespace image {
namespace {

// An image of `words` pixels in pages, each word `value(i)`.
template <typename Value>
void feed(ImageSummary& summary, uint32_t words, int pages, Value value) {
  std::vector<uint8_t> page(kEmsPageBytes);
  for (int p = 0; p < pages; ++p) {
    for (uint32_t i = 0; i < kEmsPageWords; ++i) {
      const uint32_t at = uint32_t(p) * kEmsPageWords + i;
      const uint16_t v = at < words ? value(at) : 16383;  // what an earlier readout left
      std::memcpy(&page[2 * i], &v, 2);
    }
    summary.add_page(p, page.data());
  }
}

TEST(ImageSummaryTest, CentreMeanIsTheQuickLookBoxAtEachBinning) {
  struct Case {
    int binning, pages;
    uint32_t words;
  };
  for (const Case& c : {Case{1, 32, 262144}, Case{2, 8, 65536}, Case{4, 2, 16384}}) {
    const std::optional<CentreBox> box = centre_box(c.binning, c.binning);
    ASSERT_TRUE(box);
    ImageSummary summary(c.binning, c.binning, c.words, 16383);
    // 1000 inside the box, 0 elsewhere.
    feed(summary, c.words, c.pages, [&](uint32_t at) -> uint16_t {
      const int line = int(at) / box->line_words, column = int(at) % box->line_words;
      const bool inside = line >= box->first_line && line < box->first_line + box->lines &&
                          column >= box->first_column && column < box->first_column + box->columns;
      return inside ? 1000 : 0;
    });
    EXPECT_EQ(summary.centre_mean(), 1000u) << c.binning;
    EXPECT_DOUBLE_EQ(summary.saturated_fraction(), 0) << c.binning;
  }
}

TEST(ImageSummaryTest, SaturatedFractionCountsTheImageOnly) {
  // 8 x 8 binning: one page holds the 4096-word image; the rest of it is left over.
  ImageSummary summary(8, 8, 4096, 16383);
  feed(summary, 4096, 1, [](uint32_t at) -> uint16_t { return at < 1024 ? 16383 : 500; });
  EXPECT_DOUBLE_EQ(summary.saturated_fraction(), 0.25);
  camera::CAM_SYS sys{};
  sys.set_data_bits(12);
  EXPECT_EQ(converter_ceiling(sys), 4095);
  sys.set_data_bits(0);
  EXPECT_EQ(converter_ceiling(sys), 16383);
}

}  // namespace
}  // namespace image
