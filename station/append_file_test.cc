// Append-only files keep only whole lines or records: a torn end is cut off at opening,
// and a piece that a full disk cuts short is cut off at once.
#include "station/append_file.h"

#include <gtest/gtest.h>

#include "tests/station_fixture.h"

namespace station {
namespace {

class AppendFileTest : public qx_test::StationTest {};

TEST_F(AppendFileTest, ATornEndIsCutOffWhenTheFileIsOpened) {
  struct Case {
    const char* before;
    size_t record_bytes;
    const char* after;
  };
  const Case cases[] = {
      {"one\ntwo\nthr", 0, "one\ntwo\n"},
      {"one\ntwo\n", 0, "one\ntwo\n"},
      {"no line end", 0, ""},
      {"", 0, ""},
      {"AAAABBBBCC", 4, "AAAABBBB"},
      {"AAAABBBB", 4, "AAAABBBB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    write_file("F.LOG", c.before);
    auto file = AppendFile::open(scratch() + "F.LOG", c.record_bytes == 0, c.record_bytes);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(qx_test::read_file(scratch() + "F.LOG"), c.after);
  }
  // A long last line is found back across several reads.
  std::string long_line = "first\n" + std::string(10000, 'x');
  write_file("F.LOG", long_line);
  AppendFile::open(scratch() + "F.LOG", true, 0);
  EXPECT_EQ(qx_test::read_file(scratch() + "F.LOG"), "first\n");
}

TEST_F(AppendFileTest, APieceCutShortByAFullDiskIsTakenBackAndLaterPiecesStayInStep) {
  build_machine("disk.fail.t = T.LOG 2 partial\n");
  auto file = AppendFile::open(scratch() + "T.LOG", false, 4);
  EXPECT_TRUE(file->append("AAAA", 4));
  EXPECT_FALSE(file->append("BBBB", 4));
  EXPECT_EQ(qx_test::read_file(scratch() + "T.LOG"), "AAAA");
  EXPECT_FALSE(file->append("CCCC", 4));
  build_machine();  // room on the disk again
  EXPECT_TRUE(file->append("DDDD", 4));
  EXPECT_EQ(qx_test::read_file(scratch() + "T.LOG"), "AAAADDDD");
}

}  // namespace
}  // namespace station
