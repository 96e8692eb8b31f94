// The status dump in both programs' layouts.
#include <gtest/gtest.h>

#include <cstring>

#include "afb/afb_commands.h"
#include "interp/parser.h"
#include "interp/program.h"
#include "station/site.h"
#include "tests/afb_link_fixture.h"

namespace afb {
namespace {

// Each test sets up camera or station state, has the stat command print its dump, and compares the
// text taken from the output. Two tests compare the whole dump, space for space, once in the
// layout a test starts with and once under kQxb, using the same filled-in values. The other two
// look only at pieces: an untouched camera 1, and the closing site line.
class StatusDumpTest : public AfbLinkTest {
 protected:
  // Call this while camera 0 is selected: misc(0) names its record outright, but the exposure and
  // gain at the end go through camera::current. The values mostly differ from one another, so a
  // field printed under the wrong label shows up.
  void fill_camera_zero() {
    camera::MISC& m = misc(0);
    m.afb_id = 2;
    m.filter_wheel = 3;
    // Of the two expected dumps only the kQxb one has this name, joined to the wheel position as
    // 3:O630.
    std::strcpy(m.filter_name, "O630");
    m.ems_handle = 1;
    m.exp_scale = 60000;
    m.preamp = 1;
    m.tfw.current = 77;
    m.heater = 133;
    m.fan = 1;
    m.tei.current = -12;
    m.ACpower = 1;
    m.td.current = 5;
    m.plus5 = 50;
    m.tee.current = -123;
    m.plus15 = 150;
    m.tcf.current = -301;
    m.minus15 = -149;
    m.pixel_min = 10;
    m.pixel_max = 16383;
    // Five digits fill the whole value column, so the dump shows =65535 with no padding.
    camera::current.exp->exposure = 65535;
    // The dump does not print this number as stored: a gain of 1 appears as 4 in kExpSysPart.
    camera::current.exp->gain = 1;
  }
};

// Both full comparisons end with this text, so the two layouts may differ only above it. Exposure
// and gain come from fill_camera_zero; the other values are those in place without it. The last
// line holds only while no site is set.
const char kExpSysPart[] =
    "CAM_EXP fields          CAM_SYS fields\n"
    "exposure    =65535      at200_id    =    2\n"
    "gain        =    4      frame       =    0\n"
    "corg        =    0      open_delay  =    5\n"
    "rorg        =    0      close_delay =    5\n"
    "cols        =  512      preamp_delay=    7\n"
    "rows        =  512      speed       =    2\n"
    "sbin        =    2      data_bits   =   14\n"
    "pbin        =    2\n"
    "mpp_mode    =    1\n"
    "clr_cnt     =    5\n"
    "row_shift   =    0\n"
    "\n"
    "site        = none\n";

TEST_F(StatusDumpTest, ShowsTheRecordsTwoValuesALine) {
  fill_camera_zero();
  run_line("stat");
  EXPECT_EQ(take_output(),
            std::string("\n"
                        "MISC fields:             cam 0, controller 220 status:\n"
                        "\n"
                        "AFB id      =    2       filter wheel=    3       ems_handle  =    1\n"
                        "exp_type    =    A       exp_scale   =60000       preamp      =    1\n"
                        "tfw         =   77       heater      =  133       fan         =    1\n"
                        "tei         =  -12       ACpower     =    1\n"
                        "td          =    5       plus5       =   50\n"
                        "tee         = -123       plus15      =  150\n"
                        "tcf         = -301       minus15     = -149\n"
                        "pixel_min   =   10       pixel_max   =16383\n"
                        "\n") +
                kExpSysPart);
}

TEST_F(StatusDumpTest, QxbShowsTheFilterNameAndNoFan) {
  // The layout follows the program set here, so this has to come before the dump. The same values
  // then appear in another order, with acpower in lower case and the fan left out although it was
  // filled with 1.
  interp::set_program(interp::Program::kQxb);
  fill_camera_zero();
  cmd_stat(interp::kNoArguments);
  EXPECT_EQ(
      take_output(),
      std::string("\n"
                  "MISC fields:             cam 0, controller 220 status:\n"
                  "\n"
                  "preamp      =    1       ems_handle  =    1       filter wheel=    3:O630\n"
                  "exp_scale   =60000       exp_type    =    A       AFB id      =    2\n"
                  "tee         = -123       td          =    5\n"
                  "tfw         =   77       tcf         = -301\n"
                  "heater      =  133       tei         =  -12\n"
                  "plus5       =   50       acpower     =    1\n"
                  "minus15     = -149       plus15      =  150\n"
                  "pixel_max   =16383       pixel_min   =   10\n"
                  "\n") +
          kExpSysPart);
}

TEST_F(StatusDumpTest, BeforeAnyQueryTheBoardFieldsAreZeroAndCameraOneShowsItsController) {
  // One line carries two commands, and sel has to take effect before stat for the heading to name
  // camera 1.
  run_line("sel 1 stat");
  std::string out = take_output();
  EXPECT_NE(out.find("cam 1, controller 230 status:"), std::string::npos);
  EXPECT_NE(out.find("AFB id      =    0       filter wheel=    0"), std::string::npos);
  EXPECT_NE(out.find("tcf         =    0       minus15     =    0\n"), std::string::npos);
  EXPECT_NE(out.find("at200_id    =    3\n"), std::string::npos);
}

TEST_F(StatusDumpTest, EndsWithTheSite) {
  // Signs turn into letters: latitude -69.0 prints as 69.000 S, longitude -39.58 as 39.580 W, and
  // the final -3 as UT-3.
  station::site = station::SiteRecord{true, astro::Site{-69.0, -39.58, 20}, -3};
  run_line("stat");
  // The site is a global that the full comparisons expect to be unset. The dump is already written
  // by now, so clearing it does not change the text taken next.
  station::reset_site();
  std::string out = take_output();
  EXPECT_TRUE(out.ends_with("row_shift   =    0\n\nsite        = 69.000 S 39.580 W 20 m, UT-3\n"))
      << out;
}

}  // namespace
}  // namespace afb
