// Raw image files: the geometry each binning gives, pixel placement, and the headers and
// sizes that are refused.
#include "qxfile/station_image.h"

#include <gtest/gtest.h>

#include "tests/station_image_files.h"

namespace qxfile {
namespace {

// Checks the parser from both sides: images built for a range of binnings must come back with the
// right shape and pixels, and damaged ones must be refused with the fault named. Both tests start
// from the same sample image, binned 2x2, and change one aspect at a time or set the geometry
// anew. The expected numbers are written out, not computed with the functions under test.
TEST(StationImageTest, BinningGivesFileSizeAndGeometry) {
  struct Case {
    int16_t sbin, pbin, cols, rows;
    size_t file_size;
    int lines, width;
  };
  // Size follows the binning alone: the 300 by 200 region still takes 131584 bytes. At 8x8 a 64 by
  // 64 image needs 8192 bytes, half of its single page, while 8x4 fills that page exactly.
  const Case cases[] = {
      {1, 1, 512, 512, 524800, 512, 512}, {2, 2, 512, 512, 131584, 256, 256},
      {4, 4, 512, 512, 33280, 128, 128},  {2, 2, 300, 200, 131584, 150, 100},
      {4, 2, 512, 512, 66048, 128, 256},  {8, 8, 512, 512, 16896, 64, 64},
      {8, 4, 512, 512, 16896, 64, 128},   {8, 8, 256, 512, 16896, 32, 64},
  };
  for (const Case& c : cases) {
    qx_test::ImageSpec spec = qx_test::auroral_image();
    spec.exp.sbin = c.sbin, spec.exp.pbin = c.pbin, spec.exp.cols = c.cols, spec.exp.rows = c.rows;
    std::vector<uint8_t> file = qx_test::raw_image_file(spec);
    // Checks the test's own file writer first, so that a parsing failure below is not the fault of
    // its input.
    ASSERT_EQ(file.size(), c.file_size);
    ParsedImage parsed = parse_station_image(file);
    ASSERT_TRUE(parsed.image) << parsed.error;
    const StationImage& im = *parsed.image;
    EXPECT_EQ(im.lines, c.lines);
    EXPECT_EQ(im.width, c.width);
    for (auto [line, pixel] :
         {std::pair{0, 0}, {0, c.width - 1}, {1, 0}, {c.lines - 1, c.width - 1}})
      EXPECT_EQ(im.at(line, pixel), spec.pattern(line, pixel)) << line << "," << pixel;
    EXPECT_EQ(im.records.misc.filter_wheel, 2);
    EXPECT_STREQ(im.records.sys.ccd.ccd_name, "TH 7895B");
  }
}

TEST(StationImageTest, ImpossibleHeadersAndWrongSizesAreNamed) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*spoil)(qx_test::ImageSpec&);
    std::string expected;
  };
  const Case cases[] = {
      {"binning 3", [](qx_test::ImageSpec& s) { s.exp.sbin = 3; }, "binning 3x2"},
      {"no lines", [](qx_test::ImageSpec& s) { s.exp.cols = 0; }, "region of 0 lines"},
      {"too wide", [](qx_test::ImageSpec& s) { s.exp.rows = 600; }, "of 600 pixels"},
      {"below binning", [](qx_test::ImageSpec& s) { s.exp.cols = 1; }, "smaller than its 2x2"},
      {"pixel bits", [](qx_test::ImageSpec& s) { s.misc.pixel_bits = 8; }, "pixel_bits 8"},
  };
  for (const Case& c : cases) {
    qx_test::ImageSpec spec = qx_test::auroral_image();
    // Only the size of this file is used.
    std::vector<uint8_t> good = qx_test::raw_image_file(spec);
    c.spoil(spec);
    // The right length for 2x2 with zeros for pixels, so that the spoiled header is the only cause
    // for refusal.
    std::vector<uint8_t> file(good.size());
    camera::set_header_misc(file.data(), spec.misc);
    camera::set_header_sys(file.data(), spec.sys);
    camera::set_header_exp(file.data(), spec.exp);
    ParsedImage parsed = parse_station_image(file);
    EXPECT_FALSE(parsed.image) << c.what;
    EXPECT_NE(parsed.error.find("impossible header"), std::string::npos) << parsed.error;
    EXPECT_NE(parsed.error.find(c.expected), std::string::npos) << c.what << ": " << parsed.error;
  }
  std::vector<uint8_t> file = qx_test::raw_image_file(qx_test::auroral_image());
  // Longer than the binning needs, up to the largest image file: the first pages, a warning.
  for (size_t size : {131584u + 16384u, 524800u}) {
    std::vector<uint8_t> longer = file;
    // The filler would show up in the comparison of pixels if the extra bytes were read.
    longer.resize(size, 0xEE);
    ParsedImage parsed = parse_station_image(longer);
    ASSERT_TRUE(parsed.image) << parsed.error;
    EXPECT_EQ(parsed.image->pixels, parse_station_image(file).image->pixels);
    EXPECT_EQ(parsed.warning, "size " + std::to_string(size) +
                                  " bytes is more than its header's 2x2 binning needs (131584 "
                                  "bytes); the rest is ignored");
  }
  EXPECT_EQ(parse_station_image(file).warning, "");
  std::vector<uint8_t> longest = file;
  // One byte past the largest raw file, where the warning turns into a refusal.
  longest.resize(524801);
  EXPECT_EQ(parse_station_image(longest).error,
            "size 524801 bytes does not match its header's 2x2 binning (131584 expected)");
  // One byte short is refused outright; missing pixels get no warning.
  file.pop_back();
  EXPECT_EQ(parse_station_image(file).error,
            "size 131583 bytes does not match its header's 2x2 binning (131584 expected)");
  // Below 512 bytes the length is reported before any header field is read.
  file.resize(100);
  EXPECT_EQ(parse_station_image(file).error,
            "100 bytes is too short for a station image (its header alone is 512)");
}

}  // namespace
}  // namespace qxfile
