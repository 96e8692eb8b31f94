// The set-up commands through the interpreter: their argument checks and messages (a
// refused command changes no record), and what each accepted one does to the records and
// to the controller.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera/at200.h"
#include "camera/cameras.h"
#include "camera/operation_script.h"
#include "platform/machine.h"
#include "tests/camera_fixture.h"
#include "tests/port_trace.h"

namespace camera {
namespace {

using qx_test::PortAccess;

// Each test feeds whole command lines to the interpreter with run_line, then compares the records
// behind `current`, the simulated board and the printed text with what the command should have
// left there.
class SetupCommandsTest : public qx_test::CameraTest {
 protected:
  // Packs a script the way the board's DSP reports it: the opcode in the low 8 bits, the argument
  // from bit 8 up. The argument is widened before the shift, so argument 7 with opcode 2 gives
  // 0x702.
  std::vector<uint32_t> words_of(const Script& s) {
    std::vector<uint32_t> w;
    for (const ScriptWord& sw : s) w.push_back(uint32_t{sw.argument} << 8 | sw.opcode);
    return w;
  }
};

// One command line and the complete text it must print; the comparison is exact, line ends
// included.
struct Refusal {
  const char* line;
  const char* message;
};

// Shared by three rows of the table below: a missing, a too large and a negative argument of rr
// all get this same text.
constexpr const char* kRrUsage =
    " This operation expects an argument between 0 and 3, where;\n"
    " 0 refers to a 40KHz rate,\n 1 refers to a 50KHz rate,\n"
    " 2 refers to a 200KHz rate,\n 3 refers to a 500KHz rate,\n";

// All lines run one after another on the same fixture, so a refused command that left something
// behind would also disturb the lines after it.
TEST_F(SetupCommandsTest, RefusedArgumentsPrintTheirMessageAndChangeNoRecord) {
  // The roi rows cover more than the sum of origin and size: 20 + 500 = 520 passes the edge at
  // 512, but 300 + 200 = 500 and 5 + 4 = 9 do not and are refused as well. In those two the origin
  // is larger than the size.
  const Refusal refusals[] = {
      {"fccd", "ERROR: 'n' value expected.\n"},
      {"gain", "ERROR: 'gain' value expected.\n"},
      {"gain x", "ERROR: 'gain' value expected.\n"},
      {"gain 2", "ERROR: gain can be 1 or 4\n"},
      {"pb", "ERROR: 'pixels' value expected.\n"},
      {"pb 3", "ERROR: pixels must be 1 2 4 or 8.\n"},
      {"sb 16", "ERROR: pixels must be 1 2 4 or 8.\n"},
      {"sb 0", "ERROR: pixels must be 1 2 4 or 8.\n"},
      {"pre", "ERROR: 'pre' value expected.\n"},
      {"rm", "ERROR: 'mpp' value expected.\n"},
      {"rm 2", "ERROR: 'mpp' value should be 0 or 1.\n"},
      {"roi", "ERROR: 'x' value expected.\n"},
      {"roi 1", "ERROR: 'y' value expected.\n"},
      {"roi 1 2", "ERROR: 'cols' value expected.\n"},
      {"roi 1 2 3", "ERROR: 'rows' value expected.\n"},
      {"roi 20 0 500 512", "ERROR: Value of 'x' and 'rows' invalid.\n"},
      {"roi 300 0 200 512", "ERROR: Value of 'x' and 'rows' invalid.\n"},
      {"roi -1 0 10 10", "ERROR: Value of 'x' and 'rows' invalid.\n"},
      {"roi 0 0 513 512", "ERROR: Value of 'x' and 'rows' invalid.\n"},
      {"roi 0 5 512 4", "ERROR: Value of 'y' and 'cols' invalid.\n"},
      {"roi 0 20 512 500", "ERROR: Value of 'y' and 'cols' invalid.\n"},
      {"rr", kRrUsage},
      {"rr 4", kRrUsage},
      {"rr -1", kRrUsage},
      {"sh", "ERROR: 'open' value expected.\n"},
      {"sh 2", "ERROR: open value should be 0 (close) or 1 (open).\n"},
      {"opmode",
       "ERROR: 'Camera opmode' value expected.\n"
       "value = 0, 1, or 2 to enable cam0, cam1, or both\n"},
      {"opmode 3", "ERROR: Camera opmode value should be 0, 1, or 2.\n"},
      {"opmode -1", "ERROR: Camera opmode value should be 0, 1, or 2.\n"},
      {"compress", "ERROR: 'compress' value expected.\n"},
      {"compress 2", "ERROR: 'compress' value should be 0 or 1.\n"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.line);
    // The slots of all cameras are compared as raw bytes, so a change in a field that no test
    // names is caught too. memcpy also takes over padding bytes, which keeps the later memcmp
    // exact.
    CameraSlot before[kCameraCount];
    std::memcpy(before, camera_slots, sizeof before);
    // Copied before the line runs, because a refused command must not load another script into the
    // DSP either.
    const std::vector<uint32_t> script = board(0).dsp().script();
    // The refusal appears in the printed output alone; the result of run_line stays empty.
    EXPECT_EQ(run_line(r.line), "");
    EXPECT_EQ(take_output(), r.message);
    EXPECT_EQ(std::memcmp(before, camera_slots, sizeof before), 0);
    // Matters for the opmode rows: an accepted opmode can make another camera current.
    EXPECT_EQ(current.number, 0);
    EXPECT_EQ(board(0).dsp().script(), script);
    EXPECT_EQ(board(0).rate(), 0);  // start-up leaves it unwritten
  }
}

// Also shows that several commands can share a line, each taking its own arguments before the next
// one is read.
TEST_F(SetupCommandsTest, AcceptedValuesReachTheRecords) {
  run_line("roi 10 0 500 512");
  EXPECT_EQ(current.exp->corg, 10);
  EXPECT_EQ(current.exp->rorg, 0);
  EXPECT_EQ(current.exp->cols, 500);
  EXPECT_EQ(current.exp->rows, 512);
  run_line("roi 0 100 512 300 gain 4 pb 8 sb 4 pre -7");
  EXPECT_EQ(current.exp->corg, 0);
  EXPECT_EQ(current.exp->rorg, 100);
  EXPECT_EQ(current.exp->cols, 512);
  EXPECT_EQ(current.exp->rows, 300);
  // The record holds a code and not the factor: gain 4 is stored as 1 and gain 1 as 0.
  EXPECT_EQ(current.exp->gain, 1);
  EXPECT_EQ(current.exp->pbin, 8);
  EXPECT_EQ(current.exp->sbin, 4);
  EXPECT_EQ(current.misc->preamp, -7);
  run_line("gain 1");
  EXPECT_EQ(current.exp->gain, 0);
  // Nothing was taken from the output before this point, so the check covers all three lines
  // above.
  EXPECT_EQ(take_output(), "");
  EXPECT_EQ(camera_slots[1].exp.pbin, 2);  // the other camera keeps its own
}

// A count of 7 stands for 7 x 512 = 3584 lines. The expected script comes from clear_script
// itself, so this test proves that the count reaches the script, not that the script's contents
// are right.
TEST_F(SetupCommandsTest, FccdStoresTheCountAndRunsTheClearScript) {
  run_line("fccd 7");
  EXPECT_EQ(current.exp->clr_cnt, 7);
  EXPECT_EQ(board(0).dsp().script(), words_of(clear_script(7)));
  // Has to be checked before the wait below, which ends the busy state.
  EXPECT_TRUE(dsp_busy());  // clearing 3584 lines: the command does not wait for it
  wait_until_dsp_idle();
  EXPECT_FALSE(dsp_busy());
}

// Both tables are indexed by the speed code, so they need an entry for each code below
// kSpeedCodes. The speed must agree in three places: the camera's record, the program in the DSP
// and the rate register.
TEST_F(SetupCommandsTest, RrLoadsTheProgramOfTheSpeedAndWritesItsRate) {
  const char* cards[] = {"40", "50", "200", "500"};
  const uint8_t rates[] = {63, 255, 32, 5};
  for (int code = 0; code < kSpeedCodes; ++code) {
    SCOPED_TRACE(code);
    run_line("rr " + std::to_string(code));
    // Taking the text in each round leaves the output empty for the next one, so exactly one
    // configuration report is compared each time.
    EXPECT_EQ(take_output(),
              std::string("Configuration:  TH 7895B CCD\n") + cards[code] + "KHz Analog Card.\n");
    EXPECT_EQ(current.sys->speed(), unsigned(code));
    EXPECT_EQ(board(0).dsp().speed_code(), code);
    EXPECT_EQ(board(0).rate(), rates[code]);
  }
}

// The board object outlives its removal from the bus, so its rate can still be read: 0 shows that
// no write got through. The new speed is recorded even though the board never answered.
TEST_F(SetupCommandsTest, RrToAMissingBoardKeepsTheSpeedAndReportsIt) {
  platform::machine().bus.detach(&board(0));  // every register reads 0xFF: always busy
  run_line("rr 1");
  EXPECT_EQ(take_output(),
            "Configuration:  TH 7895B CCD\n50KHz Analog Card.\n"
            "AT200 at 220 is unresponsive or missing.  Unable to proceed.\n");
  EXPECT_EQ(current.sys->speed(), 1u);
  EXPECT_EQ(board(0).rate(), 0);
}

// Going to 0 first makes the second command a real change, whatever mode the fixture starts in.
TEST_F(SetupCommandsTest, RmChoosesMppModeAndAppliesIt) {
  run_line("rm 0");
  EXPECT_EQ(current.exp->mpp_mode, 0);
  EXPECT_FALSE(board(0).ccd().mpp());
  run_line("rm 1");
  EXPECT_EQ(current.exp->mpp_mode, 1);
  EXPECT_TRUE(board(0).ccd().mpp());
}

TEST_F(SetupCommandsTest, ShSendsTheDelayAndRunsTheShutterScript) {
  // Two different delays, so that sending the opening delay for a close, or the reverse, would
  // show in the trace.
  current.sys->set_open_delay(9);
  current.sys->set_close_delay(3);
  const uint8_t control = board(0).control();
  struct Case {
    const char* line;
    uint8_t host, delay, opcode;
    bool open;
  };
  // Each case pairs a line with the host command that sets its delay, the delay, the script's
  // opcode and the shutter state at the end.
  for (Case c : {Case{"sh 1", 0x80 | kHostOpenDelay, 9, OP_OPEN_SHUTTER, true},
                 Case{"sh 0", 0x80 | kHostCloseDelay, 3, OP_CLOSE_SHUTTER, false}}) {
    SCOPED_TRACE(c.line);
    // Made anew in each round, so the second case does not see the writes of the first. It watches
    // the 16 ports from 0x220.
    qx_test::PortTrace trace(platform::machine().bus, 0x220, 16, board(0));
    run_line(c.line);
    // A word goes out as three bytes, high, middle, low, after the host command it belongs to. The
    // order is the delay, then the script of two words (the shutter opcode and the terminator),
    // then the command to run it; the delay thus arrives before the script that depends on it
    // starts.
    const std::vector<PortAccess> expected = {{true, kCvr, c.host},
                                              {true, kTxHigh, 0},
                                              {true, kTxMiddle, 0},
                                              {true, kTxLow, c.delay},
                                              {true, kCvr, 0x80 | kHostLoadScript},
                                              {true, kTxHigh, 0},
                                              {true, kTxMiddle, 0},
                                              {true, kTxLow, c.opcode},
                                              {true, kTxHigh, 0},
                                              {true, kTxMiddle, 0},
                                              {true, kTxLow, OP_TERMINATE},
                                              {true, kCvr, 0x80 | kHostRunScript}};
    EXPECT_EQ(trace.writes(), expected);
    // The shutter is read after the script has ended, not while it may still be running.
    wait_until_dsp_idle();
    EXPECT_EQ(board(0).ccd().shutter_open(), c.open);
  }
  // Moving the shutter must leave the control register as it was.
  EXPECT_EQ(board(0).control(), control);
}

// Exactly two writes in this order: the run bit cleared, then set, with the register's other bits
// unchanged in both. The second write leaves the FIFO running.
TEST_F(SetupCommandsTest, CfifoPulsesTheFifoReset) {
  const uint8_t control = board(0).control();
  qx_test::PortTrace trace(platform::machine().bus, 0x220, 16, board(0));
  run_line("cfifo");
  const std::vector<PortAccess> expected = {{true, kControl, uint8_t(control & ~kControlFifoRun)},
                                            {true, kControl, uint8_t(control | kControlFifoRun)}};
  EXPECT_EQ(trace.writes(), expected);
}

// cam_enable holds the argument plus one: opmode 0, 1 and 2 store 1, 2 and 3, in the records of
// both cameras and not just the current one.
TEST_F(SetupCommandsTest, OpmodeEnablesCamerasAndSelectsTheOneNamed) {
  // A known start value in both slots, so that the 2 expected below can come from the command
  // alone.
  for (CameraSlot& s : camera_slots) s.misc.cam_enable = 1;
  run_line("opmode 1");
  EXPECT_EQ(take_output(), "");
  EXPECT_EQ(current.number, 1);
  EXPECT_EQ(at200_base, 0x230);
  EXPECT_EQ(camera_slots[0].misc.cam_enable, 2);
  EXPECT_EQ(camera_slots[1].misc.cam_enable, 2);

  run_line("opmode 2");
  // opmode 2 names no single camera, so the one selected before stays current.
  EXPECT_EQ(current.number, 1);
  EXPECT_EQ(camera_slots[0].misc.cam_enable, 3);
  run_line("opmode 0");
  EXPECT_EQ(current.number, 0);
  EXPECT_EQ(at200_base, 0x220);
  EXPECT_EQ(camera_slots[1].misc.cam_enable, 1);
  run_line("opmode 2");  // camera 0 stays current although it is no longer enabled
  EXPECT_EQ(current.number, 0);
  EXPECT_EQ(take_output(), "");
}

// The command sets the texts and the flag of the current camera, while cur_compress is a copy that
// select_camera refreshes from the chosen slot.
TEST_F(SetupCommandsTest, CompressReachesCurCompressOnlyAtTheNextSelection) {
  run_line("compress 1");
  EXPECT_STREQ(current.misc->comp_name, "LZW");
  EXPECT_STREQ(current.misc->comp_text, "0.0");
  EXPECT_EQ(camera_slots[0].compress_flag, 1);
  EXPECT_EQ(camera_slots[1].compress_flag, 0);
  EXPECT_EQ(cur_compress, 0);
  // Selecting the camera that is already current is enough to refresh the copy.
  select_camera(0);
  EXPECT_EQ(cur_compress, 1);
  run_line("compress 0");
  EXPECT_STREQ(current.misc->comp_name, "   ");
  EXPECT_STREQ(current.misc->comp_text, "1.0");
  EXPECT_EQ(camera_slots[0].compress_flag, 0);
  // Still the value from the last selection, although the slot's flag is 0 again.
  EXPECT_EQ(cur_compress, 1);
  select_camera(1);
  EXPECT_EQ(cur_compress, 0);
}

}  // namespace
}  // namespace camera
