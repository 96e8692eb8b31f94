// The daily data file at start-up: a record of the same day of month is kept, any other
// is started afresh; each write replaces the file whole, or leaves the old one.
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

TEST_F(DataFileTest, AWriteThatFailsAtAnyStepLeavesTheOldRecordWhole) {
  struct Case {
    const char* fault;
    bool next_write_succeeds;  // an I/O error fails once; a full disk stays full
  };
  const Case cases[] = {
      {"1 enospc", false},    {"1 partial", false},       {"1 eio", true},
      {"1 eio commit", true}, {"1 enospc rename", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    write_record(15, 3, 7);
    build_machine(std::string("disk.fail.d = QX_DATA.DAT ") + c.fault + "\n",
                  "2026-03-15 20:00:00");
    read_date_now();
    directories.files = scratch();
    open_data_file();
    data_record.auroral_seq[0] = 8;
    EXPECT_FALSE(write_data_record(data_record));
    std::string bytes = qx_test::read_file(scratch() + "QX_DATA.DAT");
    ASSERT_EQ(bytes.size(), 254u);
    EXPECT_EQ(bytes[6], 7);
    EXPECT_EQ(write_data_record(data_record), c.next_write_succeeds);
    EXPECT_EQ(qx_test::read_file(scratch() + "QX_DATA.DAT")[6], c.next_write_succeeds ? 8 : 7);
    close_data_file();
  }
}

}  // namespace
}  // namespace station
