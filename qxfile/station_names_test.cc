// Exposure times, exposure dates and the station's file names.
#include "qxfile/station_names.h"

#include <gtest/gtest.h>

#include "image/image_names.h"
#include "image/lzw_file.h"
#include "tests/station_image_files.h"

namespace qxfile {
namespace {

// Checks how header records become seconds and ISO dates, and how file names are sorted into raw,
// compressed and other. The exposure tests start from the fixture's auroral image and overwrite
// the fields under test, so the rest keep plausible values. The name tests convert in both
// directions, first on literal names and then on names built by the image module, which ties the
// reader to the writer.
TEST(StationNamesTest, ExposureSecondsFollowTheScale) {
  struct Case {
    uint16_t scale;
    int32_t exposure;
    std::optional<double> seconds;
  };
  // The scale is the length of one exposure unit in milliseconds: 20 units of 60000 give 20 *
  // 60000 / 1000 = 1200 s. A scale of 7 must give no value, not 0.14 s.
  const Case cases[] = {
      {1, 500, 0.5}, {1000, 45, 45.0}, {60000, 20, 1200.0}, {7, 20, std::nullopt}};
  for (const Case& c : cases) {
    qx_test::ImageSpec spec = qx_test::auroral_image();
    spec.misc.exp_scale = c.scale;
    spec.exp.exposure = c.exposure;
    EXPECT_EQ(exposure_seconds({spec.misc, spec.sys, spec.exp}), c.seconds) << c.scale;
  }
}

TEST(StationNamesTest, ExposureStartIsCheckedAndWrittenInIso8601) {
  camera::MISC m = qx_test::auroral_image().misc;
  EXPECT_EQ(exposure_start_iso(m), "2026-03-15T21:30:05.27");
  m.exp_date = {29, 2, 2024, 4, 0};
  m.exp_time = {23, 59, 59, 99};
  EXPECT_EQ(exposure_start_iso(m), "2024-02-29T23:59:59.99");
  m.exp_date = {29, 2, 2000, 2, 0};  // a leap year by the 400-year rule
  EXPECT_EQ(exposure_start_iso(m), "2000-02-29T23:59:59.99");
  m.exp_date = {31, 12, 1969, 3, 0};  // before 1970: the hundredths count on, not back
  EXPECT_EQ(exposure_start_iso(m), "1969-12-31T23:59:59.99");
  // Back to the last hundredth of 29 February, because exposure_start counts in hundredths and the
  // difference below must be exactly 1.
  m.exp_date = {29, 2, 2024, 4, 0};
  camera::MISC next = m;  // a hundredth later, over a leap day's midnight
  next.exp_date = {1, 3, 2024, 5, 0};
  next.exp_time = {0, 0, 0, 0};
  EXPECT_EQ(*exposure_start(next) - *exposure_start(m), 1);
  // Dates are day, month, year. 1900 divides by 100 but not by 400, so it has no 29 February; 1
  // January 1899 is a real day, refused for its year.
  const std::pair<station::DateRecord, station::TimeRecord> invalid[] = {
      {{29, 2, 2026, 0, 0}, {0, 0, 0, 0}},  {{0, 0, 0, 0, 0}, {0, 0, 0, 0}},
      {{1, 13, 2026, 0, 0}, {0, 0, 0, 0}},  {{1, 1, 2026, 0, 0}, {24, 0, 0, 0}},
      {{1, 1, 2026, 0, 0}, {0, 0, 0, 100}}, {{29, 2, 1900, 0, 0}, {0, 0, 0, 0}},
      {{31, 4, 2026, 0, 0}, {0, 0, 0, 0}},  {{1, 1, 2026, 0, 0}, {0, 60, 0, 0}},
      {{1, 1, 2026, 0, 0}, {0, 0, 60, 0}},  {{1, 1, 1899, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& [date, time] : invalid) {
    m.exp_date = date;
    m.exp_time = time;
    EXPECT_FALSE(exposure_start(m)) << int(date.day) << "/" << int(date.month);
  }
}

TEST(StationNamesTest, RawAndCompressedNamesMoveTheFirstLetterBy13) {
  const std::pair<const char*, const char*> pairs[] = {
      {"A1513030.007", "N1513030.007"}, {"G0500010.000", "T0500010.000"},
      {"B0100000.001", "O0100000.001"}, {"C0111005.002", "P0111005.002"},
      {"D0110999.010", "Q0110999.010"}, {"F3104001.999", "S3104001.999"},
      {"a1513030.007", "n1513030.007"}, {"A1513030.1000", "N1513030.1000"},
  };
  for (const auto& [raw, compressed] : pairs) {
    EXPECT_EQ(name_kind(raw), NameKind::kRaw) << raw;
    EXPECT_EQ(name_kind(compressed), NameKind::kCompressed) << compressed;
    EXPECT_EQ(compressed_name(raw), compressed);
    EXPECT_EQ(raw_name(compressed), raw);
  }
  // In turn: a letter that is no exposure type, six digits instead of seven, no dot, no digits
  // after the dot, then names of other shapes and an empty one.
  for (const char* other : {"E1513030.007", "A151303.007", "A1513030007", "A1513030.", "notes.txt",
                            "OTHER.TXT", "A15X3030.007", ""})
    EXPECT_EQ(name_kind(other), NameKind::kOther) << other;
  EXPECT_TRUE(has_image_name_pattern("E1513030.007"));  // the pattern, not a type letter
}

TEST(StationNamesTest, EveryNameTheStationGivesIsReadAsItsKind) {
  for (int type = 1; type <= image::kExposureTypeCount; ++type) {
    const image::ExposureKind& kind = *image::exposure_kind(type);
    // Built by the image module instead of typed in, so a change to its naming that the reader
    // does not follow fails here.
    std::string raw = image::image_file_name(kind, 7, 1, 4, 30, 12);
    std::string compressed = image::compressed_file_path(raw);
    EXPECT_EQ(name_kind(raw), NameKind::kRaw) << raw;
    EXPECT_EQ(name_kind(compressed), NameKind::kCompressed) << compressed;
    EXPECT_EQ(compressed_name(raw), compressed);
    EXPECT_EQ(raw_name(compressed), raw);
    EXPECT_TRUE(exposure_type(uint8_t(type))) << type;
  }
}

}  // namespace
}  // namespace qxfile
