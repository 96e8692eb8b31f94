// The temperature log as rows and as a plot, on logs made from records and on a log the
// station's idle routine wrote itself.
#include "qxfile/templog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "camera/cameras.h"
#include "qxfile/commands.h"
#include "station/date_time.h"
#include "station/idle.h"
#include "station/sample_history.h"
#include "station/station_settings.h"
#include "station/temperature_log.h"
#include "tests/station_fixture.h"
#include "tests/station_image_files.h"
#include "tests/temp_dir.h"

namespace qxfile {
namespace {

// Builds logs from records with known readings and checks them as table text, as coloured pixels
// in the plot and through the templog command. This helper fills two channels and leaves the
// others zero, so the tests also cover channels without readings; log_file turns records into the
// bytes a log holds. The last test closes the loop by parsing a log that the station's own idle
// routine wrote under the test fixture.
camera::MISC log_record(int cam, int minute, int16_t tcf, int16_t tei) {
  camera::MISC m{};
  m.cam_no = static_cast<uint8_t>(cam);
  m.exp_date = {15, 3, 2026, 0, 0};
  // Minutes past 59 carry into the hour, so minute 118 is 22:58. Up to 179 the result is a valid
  // time.
  m.exp_time = {uint8_t(21 + minute / 60), uint8_t(minute % 60), 0, 0};
  // The order is current, min, max, average, count, in tenths of a degree.
  m.tcf = {tcf, int16_t(tcf - 5), int16_t(tcf + 5), tcf, 8};
  m.tei = {tei, tei, tei, tei, 8};
  m.heater = 133, m.fan = 1, m.ACpower = 1, m.plus5 = 49, m.plus15 = 151, m.minus15 = -149;
  return m;
}

// The extra zero bytes play the part of a cut record, so they must number fewer than one record's
// size.
std::vector<uint8_t> log_file(const std::vector<camera::MISC>& records, size_t extra = 0) {
  std::vector<uint8_t> bytes(records.size() * sizeof(camera::MISC) + extra, 0);
  std::memcpy(bytes.data(), records.data(), records.size() * sizeof(camera::MISC));
  return bytes;
}

TEST(TemplogTest, EveryRecordIsARowAndACutRecordIsCounted) {
  TemperatureLog log = parse_temperature_log(
      log_file({log_record(0, 0, -423, 215), log_record(1, 0, -398, 190)}, 100));
  ASSERT_EQ(log.records.size(), 2u);
  EXPECT_EQ(log.trailing_bytes, 100u);
  std::string csv = temperature_table(log, true);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "date,time,camera,tei_current,tei_min,tei_max,tei_average,tei_count,tee_current,"
            "tee_min,tee_max,tee_average,tee_count,td_current,td_min,td_max,td_average,td_count,"
            "tcf_current,tcf_min,tcf_max,tcf_average,tcf_count,tfw_current,tfw_min,tfw_max,"
            "tfw_average,tfw_count,heater,fan,ACpower,plus5,plus15,minus15");
  // The second record in full: -398 with a spread of 5 either way gives -39.8, -40.3 and -39.3,
  // and the unfilled channels keep their columns as zeros.
  EXPECT_NE(csv.find("\n2026-03-15,21:00:00.00,1,19.0,19.0,19.0,19.0,8,0.0,0.0,0.0,0.0,0,"
                     "0.0,0.0,0.0,0.0,0,-39.8,-40.3,-39.3,-39.8,8,0.0,0.0,0.0,0.0,0,"
                     "133,1,1,49,151,-149\n"),
            std::string::npos)
      << csv;
  std::string table = temperature_table(log, false);
  // One heading line and two rows, each ending in a newline.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3);
  TemperatureLog empty = parse_temperature_log({});
  EXPECT_TRUE(empty.records.empty());
  EXPECT_EQ(temperature_plot(empty).height, 240 + 14);  // one blank panel
  EXPECT_NE(table.find("2026-03-15 21:00:00.00   0    21.5   21.5   21.5   21.5   8"),
            std::string::npos)
      << table;
}

// Mean row of the pixels of one colour in rows [top, bottom), or -1 when there are none.
double mean_row(const Picture& p, Rgb c, int top, int bottom) {
  double sum = 0;
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* px = &p.bytes[(size_t(y) * p.width + x) * 3];
      // Matches the exact colour, so a pixel counts for a channel when all three bytes agree.
      if (px[0] == c.r && px[1] == c.g && px[2] == c.b) sum += y, ++n;
    }
  // Rows start at 0, so -1 cannot be mistaken for a mean.
  return n ? sum / n : -1;
}

TEST(TemplogTest, PlotDrawsBothCamerasChannelsWithReadings) {
  std::vector<camera::MISC> records;
  // Two minutes between a camera's records is far below the half hour that breaks a line, so each
  // filled channel is one unbroken curve.
  for (int i = 0; i < 60; ++i) {
    records.push_back(log_record(0, i * 2, -423, 215));
    records.push_back(log_record(1, i * 2, -300, 100));
  }
  Picture plot = temperature_plot(parse_temperature_log(log_file(records)));
  ASSERT_EQ(plot.channels, 3);
  ASSERT_EQ(plot.width, 960);
  ASSERT_EQ(plot.height, 2 * 240 + 14);
  // Copies of the INT, CCD and EXT colours in the plot's channel table; a colour changed there
  // must change here too.
  const Rgb kInt{90, 160, 255}, kCcd{255, 90, 200}, kExt{90, 220, 90};
  for (int top : {0, 240}) {
    // The legend's swatches use the channel colours as well, so the search starts below them.
    // Otherwise they would shift the means, and EXT would be found although it has no curve.
    int plot_top = top + 22, plot_bottom = top + 240;  // below the legend
    double ccd = mean_row(plot, kCcd, plot_top, plot_bottom);
    double inside = mean_row(plot, kInt, plot_top, plot_bottom);
    ASSERT_GT(ccd, 0) << top;
    ASSERT_GT(inside, 0) << top;
    // Row numbers grow downwards, so the colder channel has the larger mean.
    EXPECT_GT(ccd, inside) << "the colder CCD is drawn lower, panel at " << top;
    EXPECT_EQ(mean_row(plot, kExt, plot_top, plot_bottom), -1) << "tee has no readings";
  }
}

TEST(TemplogTest, APlotAloneDrawsOnlyThePlot) {
  qx_test::TempDir temp("qxfile-templog");
  const std::string& dir = temp.path();
  qx_test::write_bytes(dir + "/QX_TEMP.LOG", log_file({log_record(0, 0, -423, 215)}));
  struct Case {
    bool csv;
    std::string plot;
    const char* table_begins;  // nullptr: no table
  };
  // Asking for a plot suppresses the text table, but an explicit request for CSV still prints it
  // beside the plot.
  const Case cases[] = {
      {false, "", "date       time"},
      {true, "", "date,time,camera"},
      {false, dir + "/plot.png", nullptr},
      {true, dir + "/plot.png", "date,time,camera"},
  };
  for (const Case& c : cases) {
    // Removes the plot of the case before, so the existence check below speaks for this case
    // alone.
    std::filesystem::remove(dir + "/plot.png");
    Io io{std::tmpfile(), std::tmpfile(), false, 1};
    EXPECT_EQ(run_templog(dir + "/QX_TEMP.LOG", c.csv, c.plot, io), 0);
    std::string out(4096, '\0');
    // The command left the position at the end of its output; it must return to the start before
    // the file can be read back.
    std::rewind(io.out);
    out.resize(std::fread(out.data(), 1, out.size(), io.out));
    if (c.table_begins)
      EXPECT_EQ(out.rfind(c.table_begins, 0), 0u) << out;
    else
      EXPECT_EQ(out, "");
    // The plot file must appear exactly when a plot path was given.
    EXPECT_EQ(std::filesystem::exists(dir + "/plot.png"), !c.plot.empty());
    std::fclose(io.out);
    std::fclose(io.err);
  }
}

class TemplogStationTest : public qx_test::StationTest {};

TEST_F(TemplogStationTest, ReadsTheLogTheIdleRoutineWrites) {
  build_machine("", "2026-03-15 21:30:00");
  camera::reset_camera_slots();
  for (auto& slot : camera::camera_slots) slot.misc.cam_enable = 3;
  camera::select_camera(0);
  camera::camera_slots[1].misc.cam_no = 1;
  // Readings set by hand for camera 1, with four different values so that swapped columns would
  // show in the row expected below.
  camera::camera_slots[1].misc.tcf = {-398, -401, -395, -399, 4};
  station::read_date_now();
  station::read_time_now();
  station::reset_idle_schedule();
  station::history_index = station::history_count = 0;
  station::settings.stop[0] = station::settings.stop[1] = 1;  // no board answers here
  station::temperature_log_open(scratch() + "QX_TEMP.LOG");
  run_line("sleep 300");
  // Closed before reading, so that records still held in a buffer reach the file.
  station::temperature_log_close();
  take_output();
  TemperatureLog log = parse_temperature_log(qx_test::read_bytes(scratch() + "QX_TEMP.LOG"));
  ASSERT_EQ(log.records.size(), 6u);  // three status times, both cameras
  EXPECT_EQ(log.trailing_bytes, 0u);
  std::string csv = temperature_table(log, true);
  EXPECT_NE(csv.find("\n2026-03-15,21:30:00.00,1,0.0,0.0,0.0,0.0,0,0.0,0.0,0.0,0.0,0,0.0,0.0,0.0,"
                     "0.0,0,-39.8,-40.1,-39.5,-39.9,4,"),
            std::string::npos)
      << csv;
  // A later status time, for camera 0, shows that the stamps move on with the station's clock
  // instead of repeating the first.
  EXPECT_NE(csv.find("\n2026-03-15,21:32:01.00,0,"), std::string::npos) << csv;
}

}  // namespace
}  // namespace qxfile
