// Append-only files keep only whole lines or records: a torn end is cut off at opening,
// and a piece that a full disk cuts short is cut off at once.
#include "station/append_file.h"

#include <gtest/gtest.h>

#include "platform/dos_file.h"
#include "platform/machine.h"
#include "tests/station_fixture.h"

namespace station {
namespace {

class AppendFileTest : public qx_test::StationTest {};

TEST_F(AppendFileTest, ATornEndIsCutOffWhenTheFileIsOpened) {
  struct Case {
    std::string before;
    size_t record_bytes;
    std::string after;
  };
  const Case cases[] = {
      {"one\ntwo\nthr", 0, "one\ntwo\n"},
      {"one\ntwo\n", 0, "one\ntwo\n"},
      {"no line end", 0, ""},
      {"", 0, ""},
      {"AAAABBBBCC", 4, "AAAABBBB"},
      {"AAAABBBB", 4, "AAAABBBB"},
      // A power cut tore the last sector: the start of a line, then zeros where the rest
      // of the sector was never written.
      {std::string("one\ntw\0\0\0", 9), 0, "one\n"},
      {std::string("one\n\0\0", 6), 0, "one\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    write_file("F.LOG", c.before);
    auto file = AppendFile::open(scratch() + "F.LOG", c.record_bytes == 0, c.record_bytes, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(qx_test::read_file(scratch() + "F.LOG"), c.after);
  }
  // A long last line is found back across several reads.
  std::string long_line = "first\n" + std::string(10000, 'x');
  write_file("F.LOG", long_line);
  AppendFile::open(scratch() + "F.LOG", true, 0, nullptr);
  EXPECT_EQ(qx_test::read_file(scratch() + "F.LOG"), "first\n");
}

// Records of four equal capital letters: a stand-in for a format a record check knows.
bool four_capitals(const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (bytes[i] < 'A' || bytes[i] > 'Z' || bytes[i] != bytes[0]) return false;
  return true;
}

TEST_F(AppendFileTest, AnEndIsCutOnlyFromAFileOfTheKindItIsOpenedAs) {
  struct Case {
    std::string before;
    size_t record_bytes;
    std::string after;
  };
  const Case cases[] = {
      {"AAAABBBBCC", 4, "AAAABBBB"},
      {"AAAABBBB\nx", 4, "AAAABBBB\nx"},            // not a record where the torn end begins
      {"AAAAbbbbCC", 4, "AAAAbbbbCC"},              // nor the last whole record
      {"one\ntwo\nAAAACC", 4, "one\ntwo\nAAAACC"},  // nor the first: a text file
      {"one\n", 4, "one\n"},
      {std::string("one\n\x30\0\0\x01", 8), 0, std::string("one\n\x30\0\0\x01", 8)},
      {std::string("\x05\0\0\0\x01\0\0\0\x30", 9), 0,
       std::string("\x05\0\0\0\x01\0\0\0\x30", 9)},  // no line end: records
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    write_file("F.LOG", c.before);
    auto file =
        AppendFile::open(scratch() + "F.LOG", c.record_bytes == 0, c.record_bytes, four_capitals);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(qx_test::read_file(scratch() + "F.LOG"), c.after);
  }
}

TEST_F(AppendFileTest, APieceCutShortByAFullDiskIsTakenBackAndLaterPiecesStayInStep) {
  build_machine("disk.fail.t = T.LOG 2 partial\n");
  auto file = AppendFile::open(scratch() + "T.LOG", false, 4, nullptr);
  EXPECT_TRUE(file->append("AAAA", 4));
  EXPECT_FALSE(file->append("BBBB", 4));
  EXPECT_EQ(qx_test::read_file(scratch() + "T.LOG"), "AAAA");
  EXPECT_FALSE(file->append("CCCC", 4));
  build_machine();  // room on the disk again
  EXPECT_TRUE(file->append("DDDD", 4));
  EXPECT_EQ(qx_test::read_file(scratch() + "T.LOG"), "AAAADDDD");
}

// An empty file has no end to cut, but its opening looks as one with a tail does: the same
// steps of the machine clock, and the same opens counted by an injected open fault.
TEST_F(AppendFileTest, AnEmptyFileOpensInTheStepsOfAnyOther) {
  build_machine();
  platform::Machine& m = platform::machine();
  const platform::MicroTime before_dos_opens = m.clock.now();
  platform::DosFile::open(scratch() + "A.LOG", platform::FileMode::kAppend, false);
  platform::DosFile::open(scratch() + "A.LOG", platform::FileMode::kRead, false);
  const platform::MicroTime dos_opens = m.clock.now() - before_dos_opens;
  const platform::MicroTime before_open = m.clock.now();
  ASSERT_NE(AppendFile::open(scratch() + "B.LOG", false, 4, nullptr), nullptr);
  EXPECT_EQ(m.clock.now() - before_open, dos_opens);
  EXPECT_GT(dos_opens, 0);

  build_machine("disk.fail.t = C.LOG 3 eio open\n");
  ASSERT_NE(AppendFile::open(scratch() + "C.LOG", true, 0, nullptr), nullptr);
  EXPECT_EQ(platform::DosFile::open(scratch() + "C.LOG", platform::FileMode::kRead, false),
            nullptr);
}

}  // namespace
}  // namespace station
