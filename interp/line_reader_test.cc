// The line reader on the console and on script files: comments, DEL, backspace, the
// line limit, arrows, the command log and the echo.
#include "interp/line_reader.h"

#include <gtest/gtest.h>

#include "interp/interp_state.h"
#include "interp/program.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "station/command_log.h"
#include "station/station_settings.h"
#include "tests/station_fixture.h"

namespace interp {
namespace {

class LineReaderTest : public qx_test::StationTest {
 protected:
  void TearDown() override {
    station::command_log_close();
    StationTest::TearDown();
  }
  int console_line() { return read_line(nullptr, line_, kLineLimit); }
  char line_[kLineLimit + 1] = {};
};

TEST_F(LineReaderTest, CommentIsCutAfterTheLogAndEchoShowTheLineLessTheBang) {
  ASSERT_TRUE(station::command_log_open(scratch() + "log.txt"));
  write_file("s", "beep ! say hi\n!only a comment\n");
  auto script = platform::DosFile::open(scratch() + "s", platform::FileMode::kRead, true);
  EXPECT_EQ(read_line(script.get(), line_, kLineLimit), 12);
  EXPECT_STREQ(line_, "beep ");
  EXPECT_EQ(read_line(script.get(), line_, kLineLimit), 14);  // a pure comment still counts
  EXPECT_STREQ(line_, "");
  EXPECT_EQ(read_line(script.get(), line_, kLineLimit), -1);
  EXPECT_EQ(take_output(), "beep  say hi\nonly a comment\n");
  EXPECT_EQ(qx_test::read_file(scratch() + "log.txt"), "beep  say hi\nonly a comment\n");
}

TEST_F(LineReaderTest, ConsoleEditingAndEcho) {
  // DEL is no character; backspace removes one (echoed so that it erases), none at the start.
  type_keys(
      std::string("\b\bab\x7f"
                  "c\bd\n"));
  EXPECT_EQ(console_line(), 3);
  EXPECT_STREQ(line_, "abd");
  EXPECT_EQ(take_output(), "abc\b \bd\n");
  // Carriage return ends a line too.
  type_keys("xy\r");
  EXPECT_EQ(console_line(), 2);
  EXPECT_STREQ(line_, "xy");
}

TEST_F(LineReaderTest, LineLimitReturnsTheCountAndLeavesTheRestForTheNextLine) {
  type_keys(std::string(255, 'a') + "bc\n");
  EXPECT_EQ(console_line(), 255);
  EXPECT_EQ(console_line(), 2);
  EXPECT_STREQ(line_, "bc");
}

TEST_F(LineReaderTest, ArrowsSwitchTheConsoleAndEndTheLine) {
  type_keys(std::string("sh\0\x4D", 4));
  EXPECT_EQ(console_line(), 2);
  EXPECT_STREQ(line_, "sh");
  EXPECT_EQ(console_on, 0);
  type_keys("quiet\n");
  EXPECT_EQ(console_line(), 5);
  type_keys(std::string("\0\x4B", 2));
  EXPECT_EQ(console_line(), 0);
  EXPECT_EQ(console_on, 1);
  type_keys(std::string("x\0\x48", 3));  // another extended key only ends the line
  EXPECT_EQ(console_line(), 1);
  EXPECT_EQ(console_on, 1);
  EXPECT_EQ(take_output(), "sh\nx\n");  // nothing echoed while the console was off
}

TEST_F(LineReaderTest, ANulInAScriptTakesTheNextScriptByteAsItsCode) {
  write_file("s", std::string("sh\0M", 4) + "quiet\n" + std::string("\0K", 2));
  auto script = platform::DosFile::open(scratch() + "s", platform::FileMode::kRead, true);
  type_keys("k");  // a key at the console is not taken for the code
  EXPECT_EQ(read_line(script.get(), line_, kLineLimit), 2);  // 'M' is 0x4D: Right arrow
  EXPECT_STREQ(line_, "sh");
  EXPECT_EQ(console_on, 0);
  EXPECT_EQ(read_line(script.get(), line_, kLineLimit), 5);
  EXPECT_EQ(read_line(script.get(), line_, kLineLimit), 0);  // 'K' is 0x4B: Left arrow
  EXPECT_EQ(console_on, 1);
  EXPECT_EQ(platform::console().read_key(false), 'k');
}

TEST_F(LineReaderTest, CtrlZAndTheEndOfInputEndTheConsole) {
  type_keys("ab\x1a");
  EXPECT_EQ(console_line(), -1);
  close_input();
  EXPECT_EQ(console_line(), -1);
}

TEST_F(LineReaderTest, QxbEchoesScriptLinesOnlyWithTheDisplayFlag) {
  set_program(Program::kQxb);
  ASSERT_TRUE(station::command_log_open(scratch() + "log.txt"));
  write_file("s", "print 1\nprint 2\n");
  auto script = platform::DosFile::open(scratch() + "s", platform::FileMode::kRead, true);
  read_line(script.get(), line_, kLineLimit);
  EXPECT_EQ(take_output(), "");
  station::settings.display = true;
  read_line(script.get(), line_, kLineLimit);
  EXPECT_EQ(take_output(), "print 2\n");
  // With the display flag the line reaches the log twice: as read, and as a message.
  EXPECT_EQ(qx_test::read_file(scratch() + "log.txt"), "print 1\nprint 2\nprint 2\n");
}

}  // namespace
}  // namespace interp
