// The startup-file reader: words, keyword prefixes, blocks, values and its fatal errors.
#include "station/startup_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>

#include "afb/afb_tables.h"
#include "camera/cameras.h"
#include "interp/program.h"
#include "station/command_log.h"
#include "station/date_time.h"
#include "station/directories.h"
#include "station/site.h"
#include "station/startup.h"
#include "station/station_settings.h"
#include "station/temperature_log.h"
#include "tests/param_names.h"
#include "tests/station_fixture.h"

namespace station {
namespace {

class StartupFileTest : public qx_test::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    camera::reset_camera_slots();
    for (auto& slot : camera::camera_slots) slot.misc.cam_enable = 3;
    camera::select_camera(0);
    afb::clear_afb_tables();
    reset_station_settings();
    reset_site();
    directories.log = scratch();
    read_date_now();
  }
  void TearDown() override {
    command_log_close();
    temperature_log_close();
    StationTest::TearDown();
  }
  void read(const std::string& text) {
    write_file("start.dat", text);
    read_startup_file(scratch() + "start.dat", shutdown);
  }
};

TEST_F(StartupFileTest, KeywordsAreLowerCasedPrefixesInTableOrder) {
  read("-TEMP\n-l -i 30 300\n-Loc \"North Ridge\" -stop 1 x\n");
  EXPECT_TRUE(temperature_log_on());
  EXPECT_TRUE(qx_test::read_file(scratch() + "QX_TEMP.LOG").empty());
  EXPECT_TRUE(command_log_is_open());
  EXPECT_EQ(settings.sampling_interval, 30);
  EXPECT_EQ(settings.status_interval, 300);
  for (auto& slot : camera::camera_slots) EXPECT_STREQ(slot.misc.location, "north ridge");
  EXPECT_EQ(settings.stop[0], 1);
  EXPECT_EQ(settings.stop[1], 0);
  // Each line is shown as it is read; from "-l" on it is also in the command log.
  EXPECT_EQ(take_output(), "-TEMP\n-l -i 30 300\n-Loc \"North Ridge\" -stop 1 x\n");
  EXPECT_EQ(qx_test::read_file(scratch() + "QX_CMND.LOG"), "-Loc \"North Ridge\" -stop 1 x\n");
}

TEST_F(StartupFileTest, LogNamesAndTheirDefaults) {
  read("-log night.LOG -temperature_log");
  EXPECT_TRUE(command_log_is_open());
  EXPECT_TRUE(std::filesystem::exists(scratch() + "night.log"));
  EXPECT_TRUE(std::filesystem::exists(scratch() + "QX_TEMP.LOG"));
}

TEST_F(StartupFileTest, CameraBlockEndsAtTheNextKeyword) {
  read(
      "-camera 1 2 -filter 0 clear -filter 1 5577 -lens fisheye -operator abcd -azimuth 12.5deg\n"
      "-interval 10 60\n");
  const camera::MISC& m = camera::camera_slots[1].misc;
  EXPECT_EQ(m.afb_port, 2);
  EXPECT_STREQ(afb::filter_names[5], "clear");
  EXPECT_STREQ(afb::filter_names[6], "5577");
  EXPECT_STREQ(m.lens, "fishe");
  EXPECT_STREQ(m.operator_, "abc");
  EXPECT_STREQ(m.azimuth, "12.5deg");
  EXPECT_EQ(camera::current.number, 1);  // the camera stays selected after its block
  EXPECT_EQ(settings.status_interval, 60);
}

TEST_F(StartupFileTest, AfbBlockFillsItsCalibrationEntry) {
  read("-afb 0 3 -tei 500 -300 -plus5 200 -t 1 2 -minus 7\n-afb 1 5 -tc 9 -9 -plus1 150");
  const afb::AfbCalibration& a = afb::afb_table[0];
  EXPECT_EQ(a.id, 3);
  EXPECT_EQ(a.tei_full, 1);  // "-t" is tei again (the first match), so it overwrites 500 -300
  EXPECT_EQ(a.tei_zero, 2);
  EXPECT_EQ(a.plus5_scale, 200);
  EXPECT_EQ(a.minus15_scale, 7);
  EXPECT_EQ(afb::afb_table[1].id, 5);
  EXPECT_EQ(afb::afb_table[1].tcf_full, 9);
  EXPECT_EQ(afb::afb_table[1].tcf_zero, -9);
  EXPECT_EQ(afb::afb_table[1].plus15_scale, 150);
}

TEST_F(StartupFileTest, WordsLinesAndNumbers) {
  // A line of blanks holds no word; "--5" converts to 0 and "1-2" to 1; a word of more than
  // 80 characters is split there, its rest being the next word (here the keyword -display).
  read("   \n\n-location " + std::string(80, 'y') + "-display -interval --5 1-2\n");
  EXPECT_EQ(std::string(camera::camera_slots[0].misc.location), std::string(80, 'y'));
  EXPECT_TRUE(settings.display);
  EXPECT_EQ(settings.sampling_interval, 0);
  EXPECT_EQ(settings.status_interval, 1);
  // A line of more than 99 characters is read as several lines: "-sto" ends the first.
  read("-interval 1 2" + std::string(82, ' ') + "-stop1 4\n");
  EXPECT_EQ(settings.stop[0], 0);  // the word "p1"
  EXPECT_EQ(settings.stop[1], 4);
}

TEST_F(StartupFileTest, QuickLookFileIsCreatedForTheDay) {
  read("-qlook 0 1\n");
  EXPECT_EQ(settings.qlook[1], 1);
  EXPECT_EQ(settings.quick_look_path, scratch() + "QLOOK.15");
  EXPECT_TRUE(std::filesystem::exists(scratch() + "QLOOK.15"));
  // Given twice, the second names the same file (its name is not appended again).
  read("-qlook 1 1 -qlook 1 0\n");
  EXPECT_EQ(settings.quick_look_path, scratch() + "QLOOK.15");
  EXPECT_EQ(settings.qlook[0], 1);
  EXPECT_EQ(settings.qlook[1], 0);
}

struct FatalCase {
  const char* name;
  const char* text;
  const char* message;
  int qxb_status;
};

void PrintTo(const FatalCase& c, std::ostream* os) {
  *os << testing::PrintToString(std::string(c.text));
}

class StartupFileFatalTest : public StartupFileTest,
                             public ::testing::WithParamInterface<FatalCase> {};

TEST_P(StartupFileFatalTest, EndsTheProgram) {
  const FatalCase& c = GetParam();
  std::string expected = c.message;
  size_t at = expected.find("PATH");
  if (at != std::string::npos) expected.replace(at, 4, scratch() + "start.dat");
  for (interp::Program p : {interp::Program::kQx, interp::Program::kQxb}) {
    interp::set_program(p);
    int status = p == interp::Program::kQx ? 255 : c.qxb_status;
    EXPECT_EXIT(
        {
          read(c.text);
          std::fflush(nullptr);
        },
        ::testing::ExitedWithCode(status), "")
        << c.text;
  }
  // The message itself, from a forked reader whose output this process reads back.
  interp::set_program(interp::Program::kQx);
  pid_t pid = fork();
  if (pid == 0) read(c.text);
  int ws;
  waitpid(pid, &ws, 0);
  std::string out = take_output();
  EXPECT_NE(out.find(expected), std::string::npos) << out;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Errors, StartupFileFatalTest,
    ::testing::Values(
        FatalCase{"BadNumber", "-interval 1o 60", "ERROR: Numeric value expected.\n", 255},
        FatalCase{"CameraNumber", "-camera 2 1", "ERROR: Camera number must be 0 or 1\n", 255},
        FatalCase{"AfbPortNumber", "-camera 0 5", "ERROR: AFB port number must be 1 thru 4\n", 255},
        FatalCase{"FilterNumber", "-camera 0 1 -filter 5 x", "ERROR: Filter number must be 0 thru 4\n", 255},
        FatalCase{"AfbNumber", "-afb 2 1", "ERROR: AFB number must be 0 or 1\n", 255},
        FatalCase{"DashAlone", "-", "ERROR: Unknown keyword '-' in startup file 'PATH'\n", 1},
        FatalCase{"WordWithoutDash", "location x", "ERROR: Unknown keyword 'location' in startup file 'PATH'\n", 1},
        FatalCase{"WordAfterABlock", "-camera 0 1 -lens x 7", "ERROR: Unknown keyword '7' in startup file 'PATH'\n", 1},
        // An empty quoted word ends a block like any word that is no sub-keyword.
        FatalCase{"EmptyWordInACameraBlock", "-camera 0 1 \"\"", "ERROR: Unknown keyword '' in startup file 'PATH'\n", 1},
        FatalCase{"EmptyWordInAnAfbBlock", "-afb 1 1 \"\" -td 1 2", "ERROR: Unknown keyword '' in startup file 'PATH'\n", 1},
        FatalCase{"ValueMissingAtTheEnd", "-interval 15", "ERROR: Value expected after '-interval' at the end of startup file 'PATH'\n", 255},
        FatalCase{"DecimalCommaInTheLatitude", "-site 78,1 16", "ERROR: Decimal value expected, not '78,1', in startup file 'PATH'\n", 255},
        FatalCase{"WordForTheLongitude", "-site 78.1 east", "ERROR: Decimal value expected, not 'east', in startup file 'PATH'\n", 255},
        FatalCase{"ExponentInTheLatitude", "-site 1e2 16", "ERROR: Decimal value expected, not '1e2', in startup file 'PATH'\n", 255},
        FatalCase{"LatitudeBeyond90", "-site 90.5 16", "ERROR: Latitude must be -90 thru 90\n", 255},
        FatalCase{"LongitudeBeyond180", "-site 78 -180.1", "ERROR: Longitude must be -180 thru 180\n", 255},
        FatalCase{"ElevationAbove9000", "-site 78 16 9500", "ERROR: Elevation must be -500 thru 9000 metres\n", 255},
        FatalCase{"ElevationWithAUnit", "-site 78 16 520m", "ERROR: Unknown keyword '520m' in startup file 'PATH'\n", 1},
        FatalCase{"SiteValuesMissingAtTheEnd", "-site 78", "ERROR: Value expected after '-site' at the end of startup file 'PATH'\n", 255},
        FatalCase{"UtcOffsetBeyond14", "-utc_offset +15", "ERROR: UTC offset must be -14 thru 14 hours\n", 255},
        FatalCase{"UtcOffsetAWord", "-utc_offset one", "ERROR: Decimal value expected, not 'one', in startup file 'PATH'\n", 255},
        FatalCase{"BoardAlarmNegative", "-alarm_board -1", "ERROR: Board alarm must be 0 thru 1000 exchanges\n", 255},
        FatalCase{"CcdAlarmTooWarm", "-alarm_ccd 60 30", "ERROR: CCD alarm must be -100 thru 50 degrees\n", 255},
        FatalCase{"CcdAlarmMinutesMissing", "-alarm_ccd -20", "ERROR: Value expected after '-alarm_ccd' at the end of startup file 'PATH'\n", 255},
        FatalCase{"DiskAlarmAWord", "-alarm_disk lots", "ERROR: Numeric value expected.\n", 255},
        FatalCase{"ImageAlarmSunBelowTheNadir", "-alarm_images 10 -91", "ERROR: Image alarm sun must be -90 thru 90 degrees\n", 255}),
    qx_test::CaseNamedBy<&FatalCase::name>());
// clang-format on

// The site's keywords come after the station's own: "-s" is still stop, "-si" is the site.
TEST_F(StartupFileTest, SiteAndUtcOffset) {
  read("-s 1 2 -si 78.148 16.043 520 -u 1\n");
  EXPECT_EQ(settings.stop[0], 1);
  EXPECT_EQ(settings.stop[1], 2);
  ASSERT_TRUE(site.known);
  EXPECT_DOUBLE_EQ(site.place.latitude, 78.148);
  EXPECT_DOUBLE_EQ(site.place.longitude, 16.043);
  EXPECT_DOUBLE_EQ(site.place.elevation, 520);
  EXPECT_DOUBLE_EQ(site.utc_offset, 1);
  EXPECT_EQ(site_text(), "78.148 N 16.043 E 520 m, UT+1");
  // Without an elevation the next word is the next keyword; south and west are negative.
  read("-site -33.9 -70.5 -interval 5 50\n-UTC_OFFSET -4.5");
  EXPECT_DOUBLE_EQ(site.place.elevation, 0);
  EXPECT_EQ(settings.status_interval, 50);
  EXPECT_EQ(site_text(), "33.900 S 70.500 W 0 m, UT-4.5");
  // At the end of the file, too; a negative elevation is a number, not a keyword.
  read("-site 31.5 35.4");
  EXPECT_DOUBLE_EQ(site.place.latitude, 31.5);
  read("-site 31.5 35.4 -420");
  EXPECT_DOUBLE_EQ(site.place.elevation, -420);
}

// The alarm thresholds come last: "-a" is still afb, "-al" the first of them; each has its
// default until given, and 0 turns an alarm off.
TEST_F(StartupFileTest, AlarmThresholds) {
  const AlarmThresholds defaults;
  EXPECT_EQ(defaults.board_exchanges, 3);
  EXPECT_EQ(defaults.ccd_degrees, -20);
  EXPECT_EQ(defaults.ccd_minutes, 30);
  EXPECT_EQ(defaults.disk_mb, 100);
  EXPECT_EQ(defaults.image_minutes, 10);
  EXPECT_EQ(defaults.sun_degrees, -12);
  read("-a 1 4 -tei 50 -40 -al 5 -alarm_c -25 45 -ALARM_D 0 -alarm_i 20 -6 -s 1 2\n");
  EXPECT_EQ(afb::afb_table[1].id, 4);
  EXPECT_EQ(afb::afb_table[1].tei_zero, -40);
  const AlarmThresholds& a = settings.alarms;
  EXPECT_EQ(a.board_exchanges, 5);
  EXPECT_EQ(a.ccd_degrees, -25);
  EXPECT_EQ(a.ccd_minutes, 45);
  EXPECT_EQ(a.disk_mb, 0);
  EXPECT_EQ(a.image_minutes, 20);
  EXPECT_EQ(a.sun_degrees, -6);
  EXPECT_EQ(settings.stop[1], 2);
}

TEST_F(StartupFileTest, QxbKnowsTheSiteKeywordsToo) {
  interp::set_program(interp::Program::kQxb);
  read("-site 69.65 18.96 100 -utc_offset 2");
  EXPECT_TRUE(site.known);
  EXPECT_DOUBLE_EQ(site.utc_offset, 2);
}

TEST_F(StartupFileTest, QxbHasNoQlookKeyword) {
  interp::set_program(interp::Program::kQxb);
  EXPECT_EXIT(read("-qlook 1 1"), ::testing::ExitedWithCode(1), "");
  read("-display");
  EXPECT_TRUE(settings.display);
}

}  // namespace
}  // namespace station
