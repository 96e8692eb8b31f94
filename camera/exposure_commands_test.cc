// type, scale and expose: their messages, and the register-level sequence with which
// expose hands an exposure to the controller.
#include <gtest/gtest.h>

#include <vector>

#include "camera/at200.h"
#include "camera/cameras.h"
#include "camera/operation_script.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/camera_fixture.h"
#include "tests/port_trace.h"

namespace camera {
namespace {

using qx_test::PortAccess;

// Runs type, scale and expose as typed command lines and compares their messages, the records they
// change and, for expose, the register writes in exact order. A PortTrace attached just before the
// command records the writes to the ports of camera 0's board. The fixture's helpers append the
// expected writes to a list in the order the bus should see them. Messages are compared whole, so
// a change of wording or spacing in a command must be repeated here.
constexpr const char* kTypeList =
    "ERROR: 'type' value must be:\n   1 = Auroral\n   2 = Airglow\n   3 = Bias\n"
    "   4 = Calibration\n   5 = Dark current\n   6 = Flat-field\n";
constexpr const char* kScaleList =
    "ERROR: 'scale' value expected.\n       1     = exposure time is milliseconds\n"
    "       1000  = time is in seconds\n       60000 = time in minutes\n";

class ExposureCommandsTest : public qx_test::CameraTest {
 protected:
  // The writes of host command n followed by one word.
  static void host_word(std::vector<PortAccess>& w, int n, uint32_t word) {
    // Bit 7 goes with the command number, and the word follows high byte first: 54 is written as
    // 0, 0, 54.
    w.push_back({true, kCvr, uint16_t(0x80 | n)});
    w.push_back({true, kTxHigh, uint16_t((word >> 16) & 0xFF)});
    w.push_back({true, kTxMiddle, uint16_t((word >> 8) & 0xFF)});
    w.push_back({true, kTxLow, uint16_t(word & 0xFF)});
  }
  // One load command covers the whole script, with no command between words. The argument fills
  // the high and middle bytes and the opcode the low one, so OP_EXPOSE (5) with 200 goes out as 0,
  // 200, 5.
  static void script(std::vector<PortAccess>& w, const Script& s) {
    w.push_back({true, kCvr, 0x80 | kHostLoadScript});
    for (const ScriptWord& sw : s) {
      w.push_back({true, kTxHigh, uint16_t(sw.argument >> 8)});
      w.push_back({true, kTxMiddle, uint16_t(sw.argument & 0xFF)});
      w.push_back({true, kTxLow, sw.opcode});
    }
  }
};

TEST_F(ExposureCommandsTest, TypeAndScaleTakeOnlyTheirValues) {
  struct Case {
    const char* line;
    const char* output;
    uint8_t exp_type;
    uint16_t exp_scale;
  };
  // The lines run in this order on the same records, so a rejected line must show the values left
  // by the last accepted one. 60000 passes through a signed 16-bit number as -5536 and is turned
  // back to unsigned; -1 becomes 65535, which is no scale.
  const Case cases[] = {
      {"type 1", "", 1, 1},
      {"type 6", "", 6, 1},
      {"type 7", kTypeList, 6, 1},
      {"type 0", kTypeList, 6, 1},
      {"type", kTypeList, 6, 1},
      {"scale 1000", "", 6, 1000},
      {"scale 60000", "", 6, 60000},
      {"scale 5", kScaleList, 6, 60000},
      {"scale -1", kScaleList, 6, 60000},
      {"scale", kScaleList, 6, 60000},
      {"scale 1", "", 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    run_line(c.line);
    EXPECT_EQ(take_output(), c.output);
    EXPECT_EQ(current.misc->exp_type, c.exp_type);
    EXPECT_EQ(current.misc->exp_scale, c.exp_scale);
  }
}

TEST_F(ExposureCommandsTest, ExposeSendsParametersDelaysAndTheExposureScript) {
  // Both expose bits are set beforehand, so that clearing them shows in the values written.
  platform::out8(0x220 + kControl, board(0).control() | kControlExposeBits);
  const uint8_t control = board(0).control();
  // The default type 'A' does not use the shutter; type 1 does, which puts the open and close
  // steps into the script.
  run_line("type 1");
  qx_test::PortTrace trace(platform::machine().bus, 0x220, 16, board(0));
  run_line("expose 200");
  // Bit 0x08 is cleared before the rate is written and bit 0x20 after it; the last value lacks
  // both bits because the first stays cleared.
  std::vector<PortAccess> expected = {{true, kControl, uint8_t(control & ~0x08)},
                                      {true, kRate, 32},
                                      {true, kControl, uint8_t(control & ~0x28)}};
  // 54 and 8 are the DSP parameters a and b in the installed CCD's table row.
  host_word(expected, kHostParamA, 54);
  host_word(expected, kHostParamB, 8);
  host_word(expected, kHostOpenDelay, 5);
  host_word(expected, kHostCloseDelay, 5);
  script(expected, exposure_script(200));
  expected.push_back({true, kCvr, 0x80 | kHostRunScript});
  EXPECT_EQ(trace.writes(), expected);
  EXPECT_EQ(take_output(), "");

  EXPECT_EQ(current.exp->exposure, 200);
  EXPECT_EQ(board(0).dsp().parameter_a(), 54u);
  EXPECT_EQ(board(0).dsp().parameter_b(), 8u);
  EXPECT_TRUE(board(0).dsp().script_running());  // expose returns at once
  EXPECT_TRUE(dsp_busy());
}

TEST_F(ExposureCommandsTest, ExposeStampsTheStartAndKeepsTheTimeAsUnsigned) {
  platform::machine().clock.advance(12'340'000);  // 21:30:12.34
  // 40000 does not fit a signed 16-bit number: it arrives as -25536, and the command converts it
  // back before storing it.
  run_line("expose 40000");
  EXPECT_EQ(current.exp->exposure, 40000);
  const MISC& m = *current.misc;
  EXPECT_EQ(m.exp_date.day, 15);
  EXPECT_EQ(m.exp_date.month, 3);
  EXPECT_EQ(m.exp_date.year, 2026);
  EXPECT_EQ(m.exp_date.day_of_week, 0);  // a Sunday
  EXPECT_EQ(m.exp_time.hour, 21);
  EXPECT_EQ(m.exp_time.minute, 30);
  EXPECT_EQ(m.exp_time.second, 12);
  EXPECT_EQ(m.exp_time.hundredths, 34);
}

TEST_F(ExposureCommandsTest, ExposeWithoutAValidSpeedStopsAfterTheStamp) {
  run_line("expose");
  EXPECT_EQ(take_output(), "ERROR: 'exposure' value expected.\n");
  EXPECT_EQ(current.exp->exposure, 200);

  platform::out8(0x220 + kControl, board(0).control() | kControlExposeBits);
  const uint8_t control = board(0).control();
  // The bit field can hold 5, but the speed codes end at 3.
  current.sys->set_speed(5);
  qx_test::PortTrace trace(platform::machine().bus, 0x220, 16, board(0));
  run_line("expose 30");
  EXPECT_EQ(take_output(), "ERROR: 'speed' code not set. (use rr command)\n");
  // The exposure time and the stamp are stored before the speed is checked, so they change even
  // though no exposure starts.
  EXPECT_EQ(current.exp->exposure, 30);
  EXPECT_EQ(current.misc->exp_time.minute, 30);
  // The command stops after the first control write: no rate, no clearing of bit 0x20 and no host
  // command.
  const std::vector<PortAccess> expected = {{true, kControl, uint8_t(control & ~0x08)}};
  EXPECT_EQ(trace.writes(), expected);
  EXPECT_FALSE(dsp_busy());
}

}  // namespace
}  // namespace camera
