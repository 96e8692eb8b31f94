// The daily data file at start-up: a record of the same day of month is kept, any other
// is started afresh; writes go whole to offset 0.
#include "station/data_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "station/directories.h"
#include "tests/station_fixture.h"

namespace station {
namespace {

class DataFileTest : public qx_test::StationTest {
 protected:
  void TearDown() override {
    close_data_file();
    StationTest::TearDown();
  }
  void write_record(int day, int month, int16_t first_counter) {
    DataRecord r{};
    r.date = DateRecord{static_cast<uint8_t>(day), static_cast<uint8_t>(month), 2026, 1, 0};
    r.auroral_seq[0] = first_counter;
    std::strcpy(r.last_file[1], "AURORAL\\CAM1\\FILT0\\A1510000.004");
    write_file("QX_DATA.DAT", std::string(reinterpret_cast<const char*>(&r), sizeof r));
  }
  void start_on(const char* when) {
    build_machine("", when);
    read_date_now();
    directories.files = scratch();
    open_data_file();
  }
};

TEST_F(DataFileTest, SameDayOfMonthKeepsTheCounters) {
  for (int month : {3, 2}) {  // another month with the same day of month counts as the same day
    write_record(15, month, 7);
    start_on("2026-03-15 20:00:00");
    EXPECT_EQ(data_record.auroral_seq[0], 7) << month;
    EXPECT_STREQ(data_record.last_file[1], "AURORAL\\CAM1\\FILT0\\A1510000.004");
    close_data_file();
  }
}

TEST_F(DataFileTest, AnotherDayStartsAFreshRecord) {
  write_record(14, 3, 7);
  start_on("2026-03-15 20:00:00");
  EXPECT_EQ(data_record.auroral_seq[0], 0);
  EXPECT_EQ(data_record.date.day, 15);
  EXPECT_EQ(data_record.date.month, 3);
  EXPECT_EQ(data_record.date.year, 2026);
  EXPECT_EQ(data_record.date.day_of_week, 0);
  EXPECT_EQ(data_record.last_file[1][0], '\0');
}

TEST_F(DataFileTest, MissingFileIsCreatedAndWritesGoWholeToTheStart) {
  start_on("2026-03-15 20:00:00");
  EXPECT_EQ(data_record.date.day, 15);
  data_record.dark_seq[1] = 3;
  ASSERT_TRUE(write_data_record(data_record));
  ASSERT_TRUE(write_data_record(data_record));
  std::string bytes = qx_test::read_file(scratch() + "QX_DATA.DAT");
  ASSERT_EQ(bytes.size(), 254u);
  EXPECT_EQ(bytes[0], 15);
  EXPECT_EQ(bytes[72], 3);  // dark_seq of camera 1
}

}  // namespace
}  // namespace station
