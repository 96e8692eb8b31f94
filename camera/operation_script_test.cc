// Operation scripts: what the builders make of the camera records, and the listing of
// what the DSP sends back.
#include "camera/operation_script.h"

#include <gtest/gtest.h>

#include <vector>

#include "camera/at200.h"
#include "camera/cameras.h"
#include "platform/pc.h"
#include "tests/camera_fixture.h"

namespace camera {
namespace {

using Words = std::vector<ScriptWord>;

// Copies a script into a vector, so that EXPECT_EQ compares length and order as well as each
// opcode and argument.
Words words_of(const Script& s) { return Words(s.begin(), s.end()); }

class OperationScriptTest : public qx_test::CameraTest {};

// Only the exposure type is set; gain, clear count and the rest come from the start-up record. The
// two discards are the clears of the CCD before the shutter opens: for a count of 5, 5 * 2 * 256 =
// 2560 and 5 * 552 = 2760.
TEST_F(OperationScriptTest, ExposureScriptOfTheStartUpRecord) {
  current.misc->exp_type = 1;
  EXPECT_EQ(words_of(exposure_script(200)), (Words{{OP_SET_GAIN, 0},
                                                   {OP_EXPOSE_SCALE, 1},
                                                   {OP_PARALLEL_DIS, 2560},
                                                   {OP_SERIAL_DIS, 2760},
                                                   {OP_OPEN_SHUTTER, 0},
                                                   {OP_EXPOSE, 200},
                                                   {OP_CLOSE_SHUTTER, 0},
                                                   {OP_TERMINATE, 0}}));
}

// One line of the serial register is 552 pixels, 20 + 512 + 20, and is flushed once before the
// loop. At 2x2 binning the 512 lines take 256 passes, each converting 256 bins between the two
// 20-pixel margins. No line lies before a full frame, so there is no OP_PARALLEL_DIS.
TEST_F(OperationScriptTest, ReadoutScriptOfTheStartUpRecord) {
  EXPECT_EQ(words_of(readout_script()), (Words{{OP_SET_SER_BIN, 2},
                                               {OP_SERIAL_DIS, 552},
                                               {OP_DO_LOOP, 256},
                                               {OP_PARALLEL_BIN, 2},
                                               {OP_SERIAL_DIS, 20},
                                               {OP_SERIAL_CONV, 256},
                                               {OP_SERIAL_DIS, 20},
                                               {OP_END_DO, 0},
                                               {OP_TERMINATE, 0}}));
}

TEST_F(OperationScriptTest, ReadoutOfARegionDiscardsTheLinesBeforeIt) {
  *current.exp = CAM_EXP{{0, 0}, 200, 0, 1, 10, 30, 100, 64, 1, 2, 5, 0};
  // The lines before the region are 512 - 10 - 100 = 402. Within a line, 20 + 30 = 50 pixels go
  // before the region and 552 - 50 - 64 = 438 after it. The two binnings differ on purpose of
  // telling them apart: the loop runs 100 / 1 times and each line gives 64 / 2 = 32 conversions.
  EXPECT_EQ(words_of(readout_script()), (Words{{OP_SET_SER_BIN, 1},
                                               {OP_PARALLEL_DIS, 402},
                                               {OP_SERIAL_DIS, 552},
                                               {OP_DO_LOOP, 100},
                                               {OP_PARALLEL_BIN, 2},
                                               {OP_SERIAL_DIS, 50},
                                               {OP_SERIAL_CONV, 32},
                                               {OP_SERIAL_DIS, 438},
                                               {OP_END_DO, 0},
                                               {OP_TERMINATE, 0}}));
}

TEST_F(OperationScriptTest, LineClearCountKeepsTheLowByteOfTwiceTheCount) {
  struct Case {
    int16_t n;
    uint16_t lines, pixels;
  };
  // The low byte of 2n becomes the high byte of the line count: 127 gives 254 * 256 = 65024, 128
  // gives 256, whose low byte is 0, and 129 gives 2 * 256 = 512. The pixel count is 552n cut to 16
  // bits, so 128 gives 70656 - 65536 = 5120.
  for (Case c : {Case{5, 2560, 2760}, Case{127, 65024, 4568}, Case{128, 0, 5120},
                 Case{129, 512, 5672}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(line_clear_count(c.n), c.lines);
    EXPECT_EQ(words_of(clear_script(c.n)),
              (Words{{OP_PARALLEL_DIS, c.lines}, {OP_SERIAL_DIS, c.pixels}, {OP_TERMINATE, 0}}));
  }
}

TEST_F(OperationScriptTest, ExposureTypesDecideShutterAndIntegration) {
  struct Case {
    uint8_t exp_type;
    bool shutter, integrates;
  };
  // Type 3 neither opens the shutter nor integrates; types 5 and 65 integrate with the shutter
  // closed. The others do both.
  for (Case c :
       {Case{1, true, true}, Case{2, true, true}, Case{3, false, false}, Case{4, true, true},
        Case{5, false, true}, Case{6, true, true}, Case{65, false, true}}) {
    SCOPED_TRACE(int{c.exp_type});
    current.misc->exp_type = c.exp_type;
    // A time of 0 still has to produce OP_EXPOSE for the integrating types, so the type alone
    // decides whether it is there.
    Words w = words_of(exposure_script(0));
    auto has = [&w](Opcode op) {
      for (const ScriptWord& s : w)
        if (s.opcode == op) return true;
      return false;
    };
    EXPECT_EQ(has(OP_OPEN_SHUTTER), c.shutter);
    EXPECT_EQ(has(OP_CLOSE_SHUTTER), c.shutter);
    EXPECT_EQ(has(OP_EXPOSE), c.integrates);
    EXPECT_EQ(w.back().opcode, OP_TERMINATE);
  }
}

TEST_F(OperationScriptTest, LongExposuresSwitchThePreampOffAndBackOn) {
  struct Case {
    uint16_t scale;
    uint16_t t;
    bool is_long;
  };
  // With scales 1 and 1000 the exposure is long once scale times count passes 10000: 1000 x 10 is
  // not, 1000 x 11 is. A scale of 60000 is long whatever the count, even 0.
  for (Case c : {Case{1, 10000, false}, Case{1, 10001, true}, Case{1000, 10, false},
                 Case{1000, 11, true}, Case{60000, 0, true}, Case{60000, 1, true}}) {
    SCOPED_TRACE(testing::Message() << c.scale << " x " << c.t);
    current.misc->exp_scale = c.scale;
    // The exposure script gets its time as an argument while readout_script() takes none, so the
    // record must hold the same time for both to agree on what is long.
    current.exp->exposure = c.t;
    Words exposure = words_of(exposure_script(c.t));
    Words readout = words_of(readout_script());
    // The gain stays the first word of an exposure, so the preamplifier goes off in the second; a
    // readout must switch it on again before anything else.
    EXPECT_EQ(exposure[1] == (ScriptWord{OP_PREAMP_OFF, 0}), c.is_long);
    EXPECT_EQ(readout[0] == (ScriptWord{OP_PREAMP_ON, 0}), c.is_long);
  }
}

TEST_F(OperationScriptTest, UnloadListsTheLoadedScriptWithLoopIndentation) {
  load_script(readout_script());
  // The DSP must have taken in the whole script before unload asks for it back.
  ASSERT_TRUE(wait_dsp_idle());
  run_line("unload");
  // The body of the loop is indented by four more columns and OP_END_DO returns to the outer
  // level. OP_END_DO and OP_TERMINATE are listed without their argument.
  EXPECT_EQ(take_output(),
            "Photometrics AT200/M200 Camera Operation Script Listing.\n\n"
            "      OP_SET_SER_BIN (2)\n"
            "      OP_SERIAL_DIS (552)\n"
            "      OP_DO_LOOP (256)\n"
            "          OP_PARALLEL_BIN (2)\n"
            "          OP_SERIAL_DIS (20)\n"
            "          OP_SERIAL_CONV (256)\n"
            "          OP_SERIAL_DIS (20)\n"
            "      OP_END_DO\n"
            "      OP_TERMINATE\n");
}

TEST_F(OperationScriptTest, UnloadNamesOperationsTheStationNeverBuildsAndFlagsInvalidOnes) {
  // The words are sent one by one because the script builders would not produce these opcodes.
  dsp_host_command(28);
  dsp_write_op(OP_FLASH, 7);
  dsp_write_op(24, 0x1234);
  // An invalid word does not end the listing, not even one with all bits set; the lines after it
  // still appear, up to OP_TERMINATE.
  dsp_write_op(0xFF, 0xFFFF);
  dsp_write_op(OP_TERMINATE, 0);
  run_line("unload");
  EXPECT_EQ(take_output(),
            "Photometrics AT200/M200 Camera Operation Script Listing.\n\n"
            "      OP_FLASH (7)\n"
            "*** INVALID OPERATION 0x18 (0x1234) ***\n"
            "*** INVALID OPERATION 0xFF (0xFFFF) ***\n"
            "      OP_TERMINATE\n");
}

TEST_F(OperationScriptTest, UnloadReportsABoardHeldInResetAbsentOrWithoutScript) {
  // No script has been loaded yet: the board answers, so the heading is printed before the
  // message. The two cases below print their message alone.
  run_line("unload");
  EXPECT_EQ(take_output(),
            "Photometrics AT200/M200 Camera Operation Script Listing.\n\n"
            "No DSP Program Data Available.\n");

  clear_control_bits(kControlDspRun);
  run_line("unload");
  EXPECT_EQ(take_output(), "DSP is in the reset state.\n");

  build_machine("at200.1.present = 0\n");  // every register of the empty slot reads 0xFF
  // Only slot 1 is empty, so camera 1 must be the current one for unload to address it.
  select_camera(1);
  run_line("unload");
  EXPECT_EQ(take_output(), "DSP is unresponsive.\n");
}

}  // namespace
}  // namespace camera
