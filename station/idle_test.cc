// The idle routine on the virtual clock: status lines and temperature records on their
// schedule, sampling into the history, the midnight turn-over, disk figures, qxb's pulse.
#include "station/idle.h"

#include <gtest/gtest.h>

#include <regex>

#include "camera/cameras.h"
#include "interp/builtins.h"
#include "interp/program.h"
#include "sim/pulse_port.h"
#include "station/command_log.h"
#include "station/data_file.h"
#include "station/directories.h"
#include "station/sample_history.h"
#include "station/station_settings.h"
#include "station/temperature_log.h"
#include "tests/station_fixture.h"

namespace station {
namespace {

class IdleTest : public qx_test::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    start("2026-03-15 21:30:00");
  }
  void TearDown() override {
    temperature_log_close();
    command_log_close();
    close_data_file();
    StationTest::TearDown();
  }
  void start(const char* when, const std::string& sim = "disk.mb = 123/2047\n") {
    build_machine(sim, when);
    camera::reset_camera_slots();
    for (auto& slot : camera::camera_slots) slot.misc.cam_enable = 3;
    camera::select_camera(0);
    read_date_now();
    read_time_now();
    reset_idle_schedule();
    history_index = history_count = 0;
    settings.stop[0] = settings.stop[1] = 1;  // keep the board queries' errors out of the output
    directories.files = scratch();
    open_data_file();
  }
  std::vector<std::string> status_lines(const std::string& out) {
    static const std::regex line(R"(\d\d:\d\d:\d\d\.\d\d +\d+/\d+ *MB available)");
    std::vector<std::string> found;
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
      found.push_back(it->str());
    return found;
  }
};

TEST_F(IdleTest, NothingIsScheduledWithoutTheTemperatureLog) {
  run_line("sleep 600");
  EXPECT_TRUE(status_lines(take_output()).empty());
  EXPECT_EQ(history_count, 0);
}

TEST_F(IdleTest, StatusLinesRecordsAndSamplesOnTheirSchedule) {
  temperature_log_open(scratch() + "T.LOG");
  command_log_open(scratch() + "C.LOG");
  run_line("sleep 300");
  std::vector<std::string> lines = status_lines(take_output());
  // The first at once, then each time more than 120 s have passed.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "21:30:00.00    123/2047 MB available");  // measured at once
  EXPECT_EQ(lines[1], "21:32:01.00    123/2047 MB available");
  EXPECT_EQ(status_lines(qx_test::read_file(scratch() + "C.LOG")), lines);
  // Samples at once and then every 16 s (more than 15 s after the last).
  EXPECT_EQ(history_count, 19);
  EXPECT_EQ(history_index, 19);
  EXPECT_EQ(sample_history[0][18].time.minute, 34);
  EXPECT_EQ(sample_history[0][18].time.second, 48);
  // One 228-byte record per enabled camera per status line, stamped with its writing time.
  std::string log = qx_test::read_file(scratch() + "T.LOG");
  ASSERT_EQ(log.size(), 6u * 228);
  camera::MISC second_cam1;
  std::memcpy(&second_cam1, log.data() + 3 * 228, 228);
  EXPECT_EQ(second_cam1.cam_no, 0);  // records are not defaulted here; the slot's own bytes
  EXPECT_EQ(second_cam1.exp_time.minute, 32);
  EXPECT_EQ(second_cam1.exp_time.second, 1);
  EXPECT_EQ(camera::camera_slots[1].misc.exp_time.minute, 0);  // the record's own time is back
}

TEST_F(IdleTest, DisabledCameraGetsNoRecordsButTheIndexAdvances) {
  camera::camera_slots[0].misc.cam_enable = 1;
  camera::camera_slots[1].misc.cam_enable = 1;
  temperature_log_open(scratch() + "T.LOG");
  sample_history[1][0].tei = 77;
  run_line("sleep 1");
  EXPECT_EQ(qx_test::read_file(scratch() + "T.LOG").size(), 228u);
  EXPECT_EQ(history_index, 1);
  EXPECT_EQ(sample_history[1][0].tei, 77);  // camera 1's ring untouched
}

TEST_F(IdleTest, HistoryCountStopsAt277AndTheIndexWraps) {
  settings.sampling_interval = 0;
  temperature_log_open(scratch() + "T.LOG");
  for (int i = 0; i < 300; ++i) run_line("sleep 1");
  EXPECT_EQ(history_count, 277);
  // A sample at the start and one at each of the 300 seconds that followed.
  EXPECT_EQ(history_index, 301 % kHistorySlots);
}

TEST_F(IdleTest, MidnightStartsTheDayAnewAndTheScheduleAgain) {
  start("2026-03-15 23:59:50");
  data_record.auroral_seq[3] = 9;
  temperature_log_open(scratch() + "T.LOG");
  run_line("sleep 5");
  take_output();
  run_line("sleep 10");  // ends at midnight
  EXPECT_EQ(data_record.auroral_seq[3], 0);
  EXPECT_EQ(data_record.date.day, 16);
  EXPECT_TRUE(status_lines(take_output()).empty());
  run_line("sleep 1");
  std::vector<std::string> lines = status_lines(take_output());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].substr(0, 5), "00:00");  // the first call after midnight prints at once
}

TEST_F(IdleTest, ModernDiskFiguresAreNotCutToSixteenBits) {
  start("2026-03-15 21:30:59", "disk.mb = 3000000/7000000\n");
  temperature_log_open(scratch() + "T.LOG");
  run_line("sleep 125");
  std::vector<std::string> lines = status_lines(take_output());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "21:33:00.00   3000000/7000000 MB available");
}

TEST_F(IdleTest, QxbPulsesPort0x181AndKeepsStatusLinesOutOfTheLog) {
  interp::set_program(interp::Program::kQxb);
  command_log_open(scratch() + "C.LOG");
  run_line("sleep 3");
  EXPECT_EQ(hardware().pulse_port.pulses(), 0u);  // no pulse while the temperature log is off
  temperature_log_open(scratch() + "T.LOG");
  run_line("sleep 3");
  EXPECT_GT(hardware().pulse_port.pulses(), 3u);
  EXPECT_FALSE(status_lines(take_output()).empty());
  EXPECT_TRUE(status_lines(qx_test::read_file(scratch() + "C.LOG")).empty());
}

}  // namespace
}  // namespace station
