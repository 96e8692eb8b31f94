// Image names: exposure seconds, the 8.3 names and directories of each exposure type with
// the names of their compressed copies, and their counters in the daily record.
#include "image/image_names.h"

#include <gtest/gtest.h>

#include <cctype>

#include "image/lzw_file.h"

namespace image {
namespace {

TEST(ImageNamesTest, ExposureSecondsFromEachScale) {
  struct Case {
    uint16_t scale;
    int32_t exposure;
    int seconds;
  };
  // Part seconds are dropped (1999 ms is 1), and the cap is met from both sides: 16 minutes is 960
  // and stays, 20 minutes is 1200 and becomes 999.
  const Case cases[] = {
      {1, 500, 0},       {1, 1999, 1},     {1, 65535, 65},   {1000, 45, 45}, {1000, 999, 999},
      {1000, 1000, 999}, {60000, 20, 999}, {60000, 16, 960}, {60000, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exposure_seconds(c.scale, c.exposure), c.seconds) << c.scale << " " << c.exposure;
  }
}

TEST(ImageNamesTest, NamesAndDirectoriesOfEveryExposureType) {
  struct Case {
    int exp_type, day, camera, filter, seconds, sequence;
    const char* directory;
    const char* name;
    const char* compressed;
  };
  // The bias and dark rows carry filters 4 and 1, which must show in the file name though their
  // directories have no filter level.
  const Case cases[] = {
      {1, 15, 1, 3, 30, 7, "AURORAL\\CAM1\\FILT3\\", "A1513030.007", "N1513030.007"},
      {2, 5, 0, 0, 10, 0, "AIRGLOW\\CAM0\\FILT0\\", "G0500010.000", "T0500010.000"},
      {3, 31, 0, 4, 0, 999, "BIAS\\CAM0\\", "B3104000.999", "O3104000.999"},
      {4, 1, 1, 2, 999, 10, "CALIB\\CAM1\\FILT2\\", "C0112999.010", "P0112999.010"},
      {5, 9, 1, 1, 120, 42, "DARK\\CAM1\\", "D0911120.042", "Q0911120.042"},
      {6, 28, 0, 1, 5, 100, "FLAT\\CAM0\\FILT1\\", "F2801005.100", "S2801005.100"},
  };
  for (const Case& c : cases) {
    const ExposureKind* kind = exposure_kind(c.exp_type);
    ASSERT_NE(kind, nullptr) << c.exp_type;
    EXPECT_EQ(image_directory(*kind, c.camera, c.filter), c.directory);
    std::string name = image_file_name(*kind, c.day, c.camera, c.filter, c.seconds, c.sequence);
    EXPECT_EQ(name, c.name);
    // Only the first letter of the name may change, 'A' + 13 = 'N'; the directory in front must
    // come through untouched.
    EXPECT_EQ(compressed_file_path(c.directory + name), c.directory + std::string(c.compressed));
    // The letter must lead back to the same table entry, so pointers are compared, not contents.
    EXPECT_EQ(exposure_kind_of_letter(name[0]), kind);
    EXPECT_EQ(exposure_kind_of_letter(static_cast<char>(std::tolower(name[0]))), kind);
  }
  // 65 is the character code of 'A': a letter passed as a type must find nothing.
  for (int outside : {0, 7, 65, 255}) EXPECT_EQ(exposure_kind(outside), nullptr) << outside;
  // 'N' and 'O' begin compressed auroral and bias names, so a compressed copy's letter is not
  // taken for a kind.
  for (char other : {'E', 'N', 'O', '0', ' ', '\0'})
    EXPECT_EQ(exposure_kind_of_letter(other), nullptr) << other;
}

TEST(ImageNamesTest, CountersSitWhereTheDailyRecordKeepsThem) {
  // Each kind's counter for camera 1, filter 3 (bias and dark: camera 1) at its offset.
  const size_t offsets[] = {6 + 2 * 8, 26 + 2 * 8, 46 + 2 * 1, 50 + 2 * 8, 70 + 2 * 1, 74 + 2 * 8};
  for (int type = 1; type <= 6; ++type) {
    // Zeroed for each type, so the count of nonzero bytes below sees this one write alone.
    station::DataRecord record{};
    // For a filtered kind this is entry 5 + 3 = 8, two bytes each, hence 6 + 2 * 8 = 22 for
    // auroral; bias and dark ignore the filter and use entry 1.
    sequence_counter(record, *exposure_kind(type), 1, 3) = 0x1234;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    // Low byte first, as the record is laid out in memory on a little-endian machine.
    EXPECT_EQ(bytes[offsets[type - 1]], 0x34) << type;
    EXPECT_EQ(bytes[offsets[type - 1] + 1], 0x12) << type;
    int nonzero = 0;
    for (size_t i = 0; i < sizeof record; ++i) nonzero += bytes[i] != 0;
    // Both bytes of 0x1234 are nonzero, so exactly two means no other field was touched.
    EXPECT_EQ(nonzero, 2) << type;
  }
}

}  // namespace
}  // namespace image
