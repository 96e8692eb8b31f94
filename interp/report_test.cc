// Message output: normal messages reach the console and the command log, errors the
// console only; a message longer than msg_buf is issued whole, never cut.
#include "interp/report.h"

#include <gtest/gtest.h>

#include <string>

#include "interp/interp_state.h"
#include "station/command_log.h"
#include "tests/station_fixture.h"

namespace interp {
namespace {

class ReportTest : public qx_test::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    ASSERT_TRUE(station::command_log_open(scratch() + "log.txt"));
  }
  void TearDown() override {
    station::command_log_close();
    StationTest::TearDown();
  }
  std::string log() { return qx_test::read_file(scratch() + "log.txt"); }
};

TEST_F(ReportTest, MessagesOfEveryLengthAreIssuedWhole) {
  // Around msg_buf's size: the longest that fits with its zero, one more, and far beyond.
  for (size_t length : {size_t{kMsgBufSize - 1}, size_t{kMsgBufSize}, size_t{600}}) {
    const std::string text = std::string(length - 1, 'p') + "\n";
    const size_t logged = log().size();
    report_msg(kNormal, "%s", text.c_str());
    EXPECT_EQ(take_output(), text) << length;
    EXPECT_EQ(log().substr(logged), text) << length;
    report_msg(kError, "%s", text.c_str());
    EXPECT_EQ(take_output(), text) << length;
    EXPECT_EQ(log().substr(logged), text) << length;  // errors never reach the log
    // msg_buf holds what fits of the message.
    EXPECT_EQ(std::string(msg_buf), text.substr(0, kMsgBufSize - 1)) << length;
  }
}

TEST_F(ReportTest, QuietErrorsAndTheHiddenConsoleHoldMessagesBack) {
  const std::string text = std::string(400, 'q') + "\n";
  quiet_errors = 1;
  report_msg(kError, "%s", text.c_str());
  quiet_errors = 0;
  console_on = 0;
  report_msg(kNormal, "%s", text.c_str());
  console_on = 1;
  EXPECT_EQ(take_output(), "");
  EXPECT_EQ(log(), "");
}

}  // namespace
}  // namespace interp
