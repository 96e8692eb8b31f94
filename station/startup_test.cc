// What start-up connects to the station's message output: the command log receives the
// normal messages, and an error message first brings the display back to text mode.
#include "station/startup.h"

#include <gtest/gtest.h>

#include "display/video_mode.h"
#include "interp/report.h"
#include "station/command_log.h"
#include "tests/station_fixture.h"

namespace station {
namespace {

// The fixture connects the message output as start-up does.
using MessageOutputTest = qx_test::StationTest;

TEST_F(MessageOutputTest, NormalMessagesReachTheLogAndAnErrorLeavesGraphicsModeFirst) {
  ASSERT_TRUE(command_log_open(scratch() + "QX_CMND.LOG"));
  display::set_video_mode(display::kGraphicsMode);
  interp::report_msg(interp::kNormal, "normal %d\n", 1);
  EXPECT_EQ(display::get_video_mode(), display::kGraphicsMode);
  interp::report_msg(interp::kError, "error %d\n", 2);
  EXPECT_EQ(display::get_video_mode(), display::kTextMode);
  command_log_close();
  EXPECT_EQ(qx_test::read_file(scratch() + "QX_CMND.LOG"), "normal 1\n");
  EXPECT_EQ(take_output(), "normal 1\nerror 2\n");
}

}  // namespace
}  // namespace station
