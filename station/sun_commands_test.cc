// dusk, dawn and sun in-process on the virtual clock, at a site at the equinox (dusk
// against astropy's time), in the midnight sun and the polar night, and with no site.
#include "station/sun_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "interp/interp_state.h"
#include "station/data_file.h"
#include "station/date_time.h"
#include "station/directories.h"
#include "station/site.h"
#include "tests/station_fixture.h"

namespace station {
namespace {

using interp::kBreak;
using interp::kRunning;
using interp::run_state;

// Boulder's dusk at -12 on the night after 2026-03-20 19:00 UT, from astropy
// (astro/testdata/astropy_reference.txt): 1774059119 = 2026-03-21 02:11:59 UT.
constexpr astro::UtSeconds kBoulderDusk = 1774059119;
const astro::Site kBoulder{40.0, -105.27, 1650};
const astro::Site kTromso{69.65, 18.96, 100};
const astro::Site kSvalbard{78.148, 16.043, 520};

class SunCommandsTest : public qx_test::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    directories.files = scratch();
  }
  void TearDown() override {
    reset_site();
    StationTest::TearDown();
  }
  void at_site(const astro::Site& place, double utc_offset, const char* start) {
    site = SiteRecord{true, place, utc_offset};
    build_machine("", start);
    read_date_now();
    read_time_now();
    run_state = kRunning;
  }
  int bells(const std::string& out) {
    return static_cast<int>(std::count(out.begin(), out.end(), '\a'));
  }
};

TEST_F(SunCommandsTest, WithoutASiteDuskAndDawnBreakAndSunSaysSo) {
  struct Case {
    const char* line;
    const char* message;
  };
  for (const Case& c :
       {Case{"dusk -12 beep", "ERROR: dusk: no site set (startup keyword -site).\n"},
        Case{"do 3 { dawn -12 beep }", "ERROR: dawn: no site set (startup keyword -site).\n"}}) {
    run_state = kRunning;
    EXPECT_EQ(run_line(c.line), "");
    EXPECT_EQ(run_state, kBreak) << c.line;
    EXPECT_EQ(take_output(), c.message);
  }
  run_state = kRunning;
  EXPECT_EQ(run_line("sun beep"), "");
  EXPECT_EQ(run_state, kRunning);
  EXPECT_EQ(take_output(), "ERROR: sun: no site set (startup keyword -site).\n\a");
}

TEST_F(SunCommandsTest, AnAngleIsNeededBetweenMinusAndPlusNinety) {
  for (const char* line : {"dusk", "dusk \"x\"", "dawn 95", "dusk -91"}) {
    at_site(kBoulder, 0, "2026-03-20 19:00:00");
    EXPECT_EQ(run_line(line), "");
    EXPECT_EQ(run_state, kBreak) << line;
    std::string out = take_output();
    EXPECT_NE(out.find("needs the sun's altitude in degrees, -90 thru 90.\n"), std::string::npos)
        << out;
  }
}

// The wait ends at the second the sun reaches the angle, within a minute of astropy's
// time; it runs over midnight, turning the day over, and says first when it will end.
TEST_F(SunCommandsTest, DuskWaitsForTheSunAcrossMidnight) {
  at_site(kBoulder, 0, "2026-03-20 19:00:00");
  EXPECT_EQ(run_line("dusk -12 print 1"), "");
  std::string out = take_output();
  EXPECT_TRUE(out.starts_with("dusk -12: waiting until 2026-03-21 02:1")) << out;
  EXPECT_TRUE(out.ends_with("1\n")) << out;
  EXPECT_EQ(date_now.day, 21);
  EXPECT_EQ(data_record.date.day, 21);  // the new day's counters
  const astro::UtSeconds ended = ut_of(date_now, time_now);
  EXPECT_NEAR(double(ended), double(kBoulderDusk), 60);
  EXPECT_LE(astro::sun_position(kBoulder, ended).altitude, -12);
  EXPECT_GT(astro::sun_position(kBoulder, ended - 2).altitude, -12);
  // The expected time it printed is the time it ended.
  EXPECT_NE(out.find(station_date_time(ended)), std::string::npos) << out;

  // On a station clock seven hours behind UT the same instant is 19:11 of the 20th.
  at_site(kBoulder, -7, "2026-03-20 12:00:00");
  EXPECT_EQ(run_line("dusk -12"), "");
  EXPECT_EQ(date_now.day, 20);
  EXPECT_NEAR(double(ut_of(date_now, time_now)), double(kBoulderDusk), 60);
}

TEST_F(SunCommandsTest, DuskReturnsAtOnceWhenTheSunIsAlreadyThatLow) {
  at_site(kSvalbard, 1, "2026-12-21 22:00:00");
  EXPECT_EQ(run_line("dusk -12 print 1"), "");
  EXPECT_EQ(take_output(), "1\n");
  EXPECT_EQ(seconds_of_day(time_now), 22u * 3600);
}

// dawn ends the running sequence, the calling scripts with it, once the sun is above.
TEST_F(SunCommandsTest, DawnBreaksNestedScriptsOnlyInDaylight) {
  directories.script = scratch();
  write_file("outer", "xeq inner\nprint 2\n");
  write_file("inner", "dawn -12\nprint 1\n");
  at_site(kBoulder, 0, "2026-03-21 05:00:00");  // 22:00 the evening before, at the site
  EXPECT_EQ(run_line("xeq outer beep"), "");
  EXPECT_EQ(run_state, kRunning);
  EXPECT_EQ(take_output(), "xeq inner\ndawn -12\nprint 1\n1\nprint 2\n2\n\a");

  at_site(kBoulder, 0, "2026-03-21 14:00:00");  // 07:00 at the site
  EXPECT_EQ(run_line("xeq outer beep"), "");
  EXPECT_EQ(run_state, kBreak);
  std::string out = take_output();
  EXPECT_TRUE(out.starts_with("xeq inner\ndawn -12\ndawn -12: the sun is at ")) << out;
  EXPECT_TRUE(out.ends_with(" degrees; sequence ended\n")) << out;
}

TEST_F(SunCommandsTest, SunShowsTheSkyAndTonightsTimesWithTheirNevers) {
  struct Case {
    astro::Site place;
    double utc_offset;
    const char* start;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {kBoulder,
       -7,
       "2026-03-20 12:30:00",
       {"site 40.000 N 105.270 W 1650 m, UT-7, 2026-03-20 12:30:", "sun  altitude   ",
        " -6: dusk 18:", "-12: dusk 19:1", "-18: dusk 19:4"}},
      {kTromso,
       1,
       "2026-06-21 23:00:00",
       {" -6: no dusk tonight\n", "-12: no dusk tonight\n", "-18: no dusk tonight\n"}},
      // In the polar night -6 is never reached by day; -12 only just around noon.
      {kSvalbard,
       1,
       "2026-12-21 03:00:00",
       {" -6: dark at noon, no dawn\n", "-12: dusk 12:", "-18: dusk "}},
  };
  for (const Case& c : cases) {
    at_site(c.place, c.utc_offset, c.start);
    EXPECT_EQ(run_line("sun"), "");
    std::string out = take_output();
    for (const std::string& line : c.lines)
      EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    EXPECT_NE(out.find("moon altitude "), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace station
