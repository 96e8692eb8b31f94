// The board commands as the command language runs them, and as the housekeeping calls
// them directly.
#include "afb/afb_commands.h"

#include <gtest/gtest.h>

#include <cstring>

#include "afb/afb_protocol.h"
#include "interp/parser.h"
#include "interp/program.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/afb_link_fixture.h"

namespace afb {
namespace {

using AfbCommandsTest = AfbLinkTest;

// Runs command lines against a simulated board and checks three things for each: the printed text,
// the MISC fields and, where it matters, the machine time that passed. The fixture's rebuild sets
// up the board with scripted replies or faults and gives fresh camera records, so values a test
// needs in those records are set after it. Elapsed time serves as evidence of whether the board
// was talked to at all. The last test skips the interpreter and calls the handlers directly.
platform::MicroTime now() { return platform::machine().clock.now(); }

// The cases share one machine and build on each other: the refused lines after "sel 1" must leave
// camera 1 selected, and "sel -1" must leave camera 0. The serial port base has to follow the
// camera in every case.
TEST_F(AfbCommandsTest, SelSelectsCameraZeroOrOneAndRefusesAnythingElse) {
  struct Case {
    const char* line;
    const char* output;
    int camera;
  } cases[] = {
      {"sel 1", "", 1},
      {"sel 2", "ERROR: camera 2 does not exist \n", 1},
      {"sel x", "ERROR: 'cam' value expected.\n", 1},
      {"sel", "ERROR: 'cam' value expected.\n", 1},
      {"sel \"0\"", "ERROR: 'cam' value expected.\n", 1},
      {"sel 0", "", 0},
      {"sel -1", "ERROR: camera -1 does not exist \n", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_line(c.line), "");
    EXPECT_EQ(take_output(), c.output) << c.line;
    EXPECT_EQ(camera::current.number, c.camera) << c.line;
    EXPECT_EQ(port_base, c.camera == 0 ? 0x3F8 : 0x2F8) << c.line;
  }
}

// With cam_enable at 1 in both records, camera 1 counts as not enabled.
TEST_F(AfbCommandsTest, SelOfADisabledCameraLeavesCameraPortAndMaskAsTheyWere) {
  misc(0).cam_enable = misc(1).cam_enable = 1;
  // Port 0x21 is the PC's interrupt mask register; reading it before and after shows that a
  // refused selection leaves the enabled interrupts alone.
  uint8_t mask = platform::in8(0x21);
  run_line("sel 1");
  EXPECT_EQ(take_output(), "ERROR: Camera 1 not enabled.\n");
  EXPECT_EQ(camera::current.number, 0);
  EXPECT_EQ(port_base, 0x3F8);
  EXPECT_EQ(platform::in8(0x21), mask);
}

TEST_F(AfbCommandsTest, SfwRefusesBadPositionsWithoutTalkingToTheBoard) {
  struct Case {
    const char* line;
    const char* output;
  } cases[] = {
      {"sfw 5", "ERROR: Filter Wheel Number out of range 0..4\n"},
      {"sfw -1", "ERROR: Filter Wheel Number out of range 0..4\n"},
      {"sfw on", "ERROR: 'pos' value expected - range 0..4\n"},
      {"sfw", "ERROR: 'pos' value expected - range 0..4\n"},
  };
  for (const Case& c : cases) {
    platform::MicroTime start = now();
    run_line(c.line);
    EXPECT_EQ(take_output(), c.output) << c.line;
    // At 9600 baud one character alone takes more than 1000 microseconds, so a shorter run proves
    // that no reply was waited for.
    EXPECT_LT(now() - start, 1000) << c.line;  // an exchange takes two characters' time
  }
}

// The reply 0x0B has 3 in its low bits and passes for position 3; 0x04 has 4 there and is refused.
TEST_F(AfbCommandsTest, SfwAcceptsOnlyAnAnswerWhoseLowBitsAreThePosition) {
  std::strcpy(filter_names[3], "O630");
  struct Case {
    const char* answer;
    const char* output;
    int wheel;
    const char* name;
  } cases[] = {
      {"0x0B", "cam 0: fw\t3 \n", 3, "O630"},
      {"0x04", "ERROR: Filter Wheel Not Set to the Correct Position.\n", 0, ""},
  };
  for (const Case& c : cases) {
    rebuild(std::string("afb.0.reply.0x23 = ") + c.answer + "\n");
    // With a name in place at this index, the empty filter_name expected in the refused case shows
    // that nothing was copied.
    std::strcpy(filter_names[3], "O630");
    run_line("sfw 3");
    EXPECT_EQ(take_output(), c.output) << c.answer;
    EXPECT_EQ(misc(0).filter_wheel, c.wheel) << c.answer;
    EXPECT_STREQ(misc(0).filter_name, c.name) << c.answer;
  }
}

TEST_F(AfbCommandsTest, SfwOnCameraOneTurnsItsWheelAndNamesItsFilterRfwReadsItBack) {
  rebuild("afb.1.reply.0x02 = 0x0C\n");  // rfw answers position 4
  // Camera 1's names start at entry 5, so its position 2 is entry 7.
  std::strcpy(filter_names[7], "OI557");
  run_line("sel 1");
  platform::MicroTime start = now();
  run_line("sfw 2");
  EXPECT_EQ(take_output(), "cam 1: fw\t2 \n");
  EXPECT_GE(now() - start, 2 * 200'000);  // two positions to turn
  EXPECT_EQ(hardware().heads[1].filter_position, 2);
  EXPECT_EQ(misc(1).filter_wheel, 2);
  EXPECT_STREQ(misc(1).filter_name, "OI557");
  run_line("rfw");
  // The scripted reply 0x0C has 4 in its low bits while the wheel stands at 2, so the 4 can only
  // have come from the reply.
  EXPECT_EQ(take_output(), "cam 1: fw\t4\n");
  EXPECT_EQ(misc(1).filter_wheel, 4);
  // rfw changes the position but not the name left by sfw.
  EXPECT_STREQ(misc(1).filter_name, "OI557");
  EXPECT_EQ(misc(0).filter_wheel, 0);
}

TEST_F(AfbCommandsTest, CamidWithAnUnknownIdKeepsTheOldOneForLaterLookups) {
  rebuild("afb.0.id = 5\n");
  afb_table[0].tei_full = 256;  // entry 0, id 0: the one a fresh afb_id matches
  run_line("camid");
  EXPECT_EQ(take_output(), "** No match on AFB ID for camera 0\n");
  EXPECT_EQ(misc(0).afb_id, 0);
  run_line("tei");
  // The refused ID 5 was not stored, so the lookup still finds entry 0 and the sample is counted.
  EXPECT_NE(take_output().find("cam 0: tei\t"), std::string::npos);
  EXPECT_EQ(misc(0).tei.count, 1);

  // The board's answer is the same as before; only the new table entry makes it acceptable.
  afb_table[1].id = 5;
  run_line("camid");
  EXPECT_EQ(take_output(), "cam 0  AFB ID:\t5\n");
  EXPECT_EQ(misc(0).afb_id, 5);
}

// No entry has ID 6, so the seeded -301 is printed after the error and the sample is not counted.
TEST_F(AfbCommandsTest, ATemperatureWithoutCalibrationShowsThePreviousValue) {
  misc(0).afb_id = 6;
  misc(0).tcf.current = -301;
  run_line("tcf");
  EXPECT_EQ(take_output(), "** No match on AFB ID for camera # 0\ncam 0: tcf\t-301\n");
  EXPECT_EQ(misc(0).tcf.count, 0);
}

TEST_F(AfbCommandsTest, StatusBytesPrintDecimalInQxAndHexadecimalInQxb) {
  struct Case {
    interp::Program program;
    const char* line;
    const char* output;
    int16_t camera::MISC::*field;
    int16_t stored;
  } cases[] = {
      {interp::Program::kQx, "heater", "cam 0 Heater: 133 \n", &camera::MISC::heater, 133},
      {interp::Program::kQxb, "heater", "cam 0 Heater: 0x85 \n", &camera::MISC::heater, 133},
      {interp::Program::kQx, "acpower", "cam 0 AC power: 255 \n", &camera::MISC::ACpower, 255},
      {interp::Program::kQxb, "fstat", "cam 0 Fan Status: 0x0 \n", &camera::MISC::fan, 0},
  };
  for (const Case& c : cases) {
    interp::set_program(c.program);
    rebuild("afb.0.reply.0x09 = 0x85\nafb.0.reply.0x0A = 0xFF\nafb.0.reply.0x0e = 0\n");
    // No reply byte can yield -1, so even the stored 0 of the fan case is proof of a write.
    misc(0).*c.field = -1;
    run_line(c.line);
    EXPECT_EQ(take_output(), c.output) << c.line;
    EXPECT_EQ(misc(0).*c.field, c.stored) << c.line;
  }
}

TEST_F(AfbCommandsTest, AVoltageNeedsACalibrationEntry) {
  misc(0).afb_id = 7;
  misc(0).plus15 = 11;
  run_line("plus15");
  EXPECT_EQ(take_output(), "** No match on AFB ID for cam 0\n");
  // The seeded 11 survives because the conversion failed before the store.
  EXPECT_EQ(misc(0).plus15, 11);

  misc(0).afb_id = 0;
  afb_table[0].plus15_scale = 200;  // the board reads 20 V as 256: tenths of a volt
  run_line("plus15");
  std::string out = take_output();
  EXPECT_EQ(out.rfind("cam 0 +15 V status: ", 0), 0u) << out;
  // 15 V reads as 15 * 256 / 20 = 192, and 200 * 192 / 256 = 150. One step of the reading is worth
  // about 0.8 tenths, hence the tolerance.
  EXPECT_NEAR(misc(0).plus15, 150, 2);
}

TEST_F(AfbCommandsTest, AFailedExchangePrintsAndStoresNothingOfItsOwn) {
  // In qx the time-out itself would print a line; qxb leaves only what the commands print.
  interp::set_program(interp::Program::kQxb);
  rebuild("afb.0.silent = 1\n");
  misc(0).heater = 7;
  afb_table[0].tei_full = 256;
  // One line for each way a reply is used. "sfw 1" is in range, so it does reach the exchange.
  for (const char* line : {"heater", "tei", "plus5", "camid", "rfw", "sfw 1"}) {
    run_line(line);
    EXPECT_EQ(take_output(), "") << line;
  }
  EXPECT_EQ(misc(0).heater, 7);
  EXPECT_EQ(misc(0).tei.count, 0);
  // The reset differs from the queries: it reports its failure in qxb too.
  run_line("afbx");
  EXPECT_EQ(take_output(),
            "(reset_afb) ERROR: AFB 0 on COM0 did not return correct 'reset' code.\n");
}

TEST_F(AfbCommandsTest, TheHousekeepingQueriesRunWithoutArgumentsAgainstTheBoard) {
  // The board's converters, as a startup file's calibration describes them.
  AfbCalibration& cal = afb_table[0];
  // These give tenths = -400 + 900 * raw / 256 on all five channels, so their readings can be
  // compared directly.
  cal.tei_full = cal.tee_full = cal.td_full = cal.tcf_full = cal.tfw_full = 50;
  cal.tei_zero = cal.tee_zero = cal.td_zero = cal.tcf_zero = cal.tfw_zero = -40;
  // Scales in tenths of a volt: a reading of 128 on the +5 supply gives 100 * 128 / 256 = 50.
  cal.plus5_scale = 100;
  cal.plus15_scale = 200;
  cal.minus15_scale = -200;
  using interp::kNoArguments;
  Position (*const queries[])(Position) = {cmd_camid,   cmd_tfw,   cmd_tei,    cmd_td,
                                           cmd_tee,     cmd_tcf,   cmd_heater, cmd_fstat,
                                           cmd_acpower, cmd_plus5, cmd_plus15, cmd_minus15};
  qx_test::run_for(15 * 60 * platform::kMicrosPerSecond);  // the cooler has had a while
  // Returning kNoArguments unchanged shows that no query tries to step over an argument.
  for (auto query : queries) EXPECT_EQ(query(kNoArguments), kNoArguments);
  std::string out = take_output();
  for (const char* line : {"cam 0  AFB ID:\t0\n", "cam 0 Heater: 1 \n", "cam 0 Fan Status: 1 \n",
                           "cam 0 AC power: 1 \n", "cam 0 +5 V status: 50\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
  const camera::MISC& m = misc(0);
  EXPECT_LT(m.tee.current, 0);              // a winter night outside
  EXPECT_GT(m.tei.current, m.tee.current);  // the enclosure is warmer
  EXPECT_LT(m.tcf.current, m.tei.current);  // the cooler is working on the CCD
  EXPECT_NEAR(m.tfw.current, m.tei.current, 40);
  // Truncation toward zero puts a reading of 191 at -149 and one of 192 at -150.
  EXPECT_NEAR(m.minus15, -149, 2);
  // One query adds exactly one sample to its own channel; t_spare belongs to no query and stays
  // empty.
  for (const camera::TempStats* t : {&m.tei, &m.tee, &m.td, &m.tcf, &m.tfw}) EXPECT_EQ(t->count, 1);
  EXPECT_EQ(m.t_spare.count, 0);
}

}  // namespace
}  // namespace afb
