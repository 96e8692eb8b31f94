// The board exchange and its failures, the reset handshake, the calibration lookup and
// the conversions with their statistics.
#include "afb/afb_protocol.h"

#include <gtest/gtest.h>

#include "afb/afb_codes.h"
#include "interp/program.h"
#include "platform/console.h"
#include "sim/afb_firmware.h"
#include "tests/afb_link_fixture.h"

namespace afb {
namespace {

using AfbProtocolTest = AfbLinkTest;

// Checks the exchange layer below the commands: the conversions get raw bytes directly, while the
// exchange and reset tests talk to a simulated board. Settings given to rebuild make that board
// silent, late or wrong in its acknowledgement. Time is read from the simulated machine's clock,
// so reply waits of seconds can be measured within tight limits. The tests with late and silent
// boards depend on state carried from one exchange to the next: an answer still owed delays the
// following send.
platform::MicroTime now() { return platform::machine().clock.now(); }

// Traced for 50, -40, 64: -400 + 900 * 64 / 256 = -400 + 225 = -175. In the last case -500 / 256
// is -1.95, which becomes -1, not -2.
TEST_F(AfbProtocolTest, TemperatureIsTenTimesZeroPlusTheScaledReading) {
  struct Case {
    int16_t full, zero;
    uint8_t raw;
    int16_t tenths;
  } cases[] = {
      {50, -40, 0, -400}, {50, -40, 128, 50}, {50, -40, 64, -175},
      {7, 0, 100, 27},    {-50, 0, 1, -1},  // truncated toward zero
  };
  for (const Case& c : cases) {
    // Clears the other channels' calibration, so using the wrong channel's fields would give 0.
    afb_table[0] = AfbCalibration{};
    afb_table[0].tcf_full = c.full;
    afb_table[0].tcf_zero = c.zero;
    camera::TempStats stats{};
    afb_temperature(&stats, c.raw, TempChannel::kTcf);
    EXPECT_EQ(stats.current, c.tenths) << c.full << " " << c.zero << " " << int{c.raw};
  }
}

TEST_F(AfbProtocolTest, StatisticsStartAfreshAfterAClearAndHalveTowardEachSample) {
  afb_table[0].tei_full = 256;  // tenths = 10 * raw
  camera::TempStats stats{};
  afb_temperature(&stats, 10, TempChannel::kTei);
  EXPECT_EQ(stats.current, 100);
  EXPECT_EQ(stats.min, 100);
  EXPECT_EQ(stats.max, 100);
  EXPECT_EQ(stats.average, 100);
  EXPECT_EQ(stats.count, 1);
  afb_temperature(&stats, 5, TempChannel::kTei);
  // (100 + 50) / 2 = 75. The next sample of 0 gives 75 / 2 = 37, where a true mean of the three
  // would be 50: recent samples weigh more.
  EXPECT_EQ(stats.average, 75);
  afb_temperature(&stats, 0, TempChannel::kTei);
  EXPECT_EQ(stats.average, 37);
  EXPECT_EQ(stats.min, 0);
  EXPECT_EQ(stats.max, 100);
  EXPECT_EQ(stats.count, 3);
}

TEST_F(AfbProtocolTest, TheMeanOfTwoLargeSamplesDoesNotWrap) {
  afb_table[0].td_full = 3000;
  // Equal zero and full make the span 0, so the raw value has no influence. The sum 60000 would
  // not fit in 16 bits.
  afb_table[0].td_zero = 3000;  // every reading 30000 tenths
  camera::TempStats stats{};
  afb_temperature(&stats, 0, TempChannel::kTd);
  afb_temperature(&stats, 0, TempChannel::kTd);
  EXPECT_EQ(stats.average, 30000);
}

// ID 5 has no entry. A raw 200 and the seeded 99 make a stray conversion or store visible; the two
// functions word their messages differently.
TEST_F(AfbProtocolTest, WithoutACalibrationEntryTheBlockStaysAsItWas) {
  misc(0).afb_id = 5;
  camera::TempStats stats{12, 10, 14, 12, 3};
  afb_temperature(&stats, 200, TempChannel::kTee);
  EXPECT_EQ(take_output(), "** No match on AFB ID for camera # 0\n");
  EXPECT_EQ(stats.current, 12);
  EXPECT_EQ(stats.count, 3);
  int16_t volts = 99;
  EXPECT_FALSE(afb_voltage(Supply::kPlus5, 200, &volts));
  EXPECT_EQ(take_output(), "** No match on AFB ID for cam 0\n");
  EXPECT_EQ(volts, 99);
}

// 200 * 200 = 40000 exceeds a 16-bit product yet must give 156. -200 * 255 / 256 is -199.2 and
// must give -199, so a shift, which rounds down, would not do.
TEST_F(AfbProtocolTest, VoltageIsTheScaledReadingTruncatedTowardZero) {
  struct Case {
    int16_t scale;
    uint8_t raw;
    int16_t value;
  } cases[] = {
      {100, 200, 78}, {-100, 200, -78}, {200, 200, 156}, {200, 192, 150}, {-200, 255, -199}};
  for (const Case& c : cases) {
    afb_table[0].minus15_scale = c.scale;
    int16_t value = 0;
    ASSERT_TRUE(afb_voltage(Supply::kMinus15, c.raw, &value));
    EXPECT_EQ(value, c.value) << c.scale << " " << int{c.raw};
  }
}

TEST_F(AfbProtocolTest, TheFirstOfTwoEntriesWithTheSameIdWins) {
  afb_table[0].id = afb_table[1].id = 3;
  afb_table[0].plus5_scale = 100;
  afb_table[1].plus5_scale = 200;
  misc(0).afb_id = 3;
  EXPECT_EQ(afb_lookup(), 0);
  int16_t value = 0;
  afb_voltage(Supply::kPlus5, 128, &value);
  // 100 * 128 / 256 = 50 comes from entry 0; entry 1 would have given 100.
  EXPECT_EQ(value, 50);
  misc(0).afb_id = 4;
  EXPECT_EQ(afb_lookup(), -1);
}

TEST_F(AfbProtocolTest, AnExchangeTakesTheBoardsAnswer) {
  platform::MicroTime start = now();
  uint8_t reply = 0;
  ASSERT_TRUE(afb_exchange(kCodeCamid, &reply));
  EXPECT_EQ(reply & kPositionMask, 0);
  // The command and the answer at 9600 baud, and the board's own time between them.
  EXPECT_GT(now() - start, 2 * 1145);
  // Far below the one-second reply wait: the exchange ends when the byte arrives, not at the
  // deadline.
  EXPECT_LT(now() - start, 10'000);
  EXPECT_EQ(take_output(), "");
}

TEST_F(AfbProtocolTest, ALateAnswerIsDrainedByTheNextExchangeNotTakenAsItsReply) {
  rebuild("afb.0.late = 1\n");
  uint8_t reply = 0;
  EXPECT_FALSE(afb_exchange(kCodeTei, &reply));
  EXPECT_EQ(take_output(), "(com_rcv) COM0 timeout.\n");
  // Lets the late byte reach the receive queue before the next send has to deal with it.
  qx_test::run_for(sim::kLateAnswer);
  ASSERT_EQ(rx_queue->count, 1);  // the answer to tei, too late
  // The send discards the tei byte, and heater's own answer is late as well, so this fails too.
  // Returning true would mean the old byte had been taken for the heater status.
  EXPECT_FALSE(afb_exchange(kCodeHeater, &reply));
  EXPECT_EQ(take_output(), "(com_rcv) COM0 timeout.\n");
}

TEST_F(AfbProtocolTest, ALateAnswerIsNeverTakenForTheReplyOfALaterCommand) {
  // Each status byte says which command it answers.
  rebuild(
      "afb.1.late = 1\nafb.1.reply.0x09 = 0x51\nafb.1.reply.0x0A = 0x52\n"
      "afb.1.reply.0x0E = 0x53\n");
  camera::select_camera(1);
  // No reply byte can yield -1, so any store would show.
  misc(1).heater = misc(1).ACpower = misc(1).fan = -1;
  // Back to back, as the housekeeping sends them: every answer comes after its wait.
  run_line("heater acpower fstat heater acpower fstat");
  std::string time_outs;
  for (int i = 0; i < 6; ++i) time_outs += "(com_rcv) COM0 timeout.\n";
  EXPECT_EQ(take_output(), time_outs);
  EXPECT_EQ(misc(1).heater, -1);
  EXPECT_EQ(misc(1).ACpower, -1);
  EXPECT_EQ(misc(1).fan, -1);
  // The board did answer all six commands; the time-outs come from lateness, not from lost
  // commands.
  EXPECT_EQ(hardware().afb[1]->state().answers, 6);
}

TEST_F(AfbProtocolTest, ABoardThatOwesNothingAfterAWaitForItIsSilentAndCostsOnlyItsTimeOuts) {
  rebuild("afb.0.silent = 1\n");
  const platform::MicroTime start = now();
  uint8_t reply;
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(afb_exchange(kCodeTd, &reply));
  // Four reply waits, and once the wait for what the first exchange might still bring.
  EXPECT_GE(now() - start, 4 * kReplyTimeout + kOwedAnswerWait);
  // Four waits of 1 s and one of 2 s make 6 s. The second exchange's wait passes without a byte
  // and marks the board silent; without that mark the third and fourth would wait as well, making
  // 10 s.
  EXPECT_LT(now() - start, 4 * kReplyTimeout + kOwedAnswerWait + 100'000);
}

TEST_F(AfbProtocolTest, EscAbandonsTheWaitSilently) {
  rebuild("afb.0.silent = 1\n");
  type_keys("\x1b");
  platform::MicroTime start = now();
  uint8_t reply;
  EXPECT_FALSE(afb_exchange(kCodeTd, &reply));
  EXPECT_LT(now() - start, kReplyTimeout);
  EXPECT_EQ(take_output(), "");
  // The Esc was consumed by the wait, so the console does not see it again.
  EXPECT_FALSE(platform::console().key_waiting());
}

// Pushing back the q ends the look at the keyboard, so the full second passes and both keys
// remain, in the order typed.
TEST_F(AfbProtocolTest, AnotherKeyWaitsForTheConsoleWhileTheExchangeTimesOut) {
  rebuild("afb.0.silent = 1\n");
  type_keys("q\x1b");  // the Esc behind the pushed-back key is not looked at
  platform::MicroTime start = now();
  uint8_t reply;
  EXPECT_FALSE(afb_exchange(kCodeTd, &reply));
  EXPECT_GE(now() - start, kReplyTimeout);
  EXPECT_EQ(take_output(), "(com_rcv) COM0 timeout.\n");
  EXPECT_EQ(platform::console().read_key(false), 'q');
  EXPECT_EQ(platform::console().read_key(false), 27);
}

// Only the message depends on the program; the exchange fails just the same.
TEST_F(AfbProtocolTest, QxbDoesNotReportATimeOut) {
  interp::set_program(interp::Program::kQxb);
  rebuild("afb.0.silent = 1\n");
  uint8_t reply;
  EXPECT_FALSE(afb_exchange(kCodeTd, &reply));
  EXPECT_EQ(take_output(), "");
}

// Both cameras are tried, since the reset code goes out with a different camera bit for each.
TEST_F(AfbProtocolTest, ResetIsSilentWhenTheBoardAcknowledges) {
  reset_afb();
  camera::select_camera(1);
  reset_afb();
  EXPECT_EQ(take_output(), "");
}

// A wrong acknowledgement is still a reply, so only the reset line appears; a silent board adds
// the time-out line before it, but in qx only.
TEST_F(AfbProtocolTest, ResetFailuresNameTheBoardAndItsPort) {
  struct Case {
    interp::Program program;
    const char* settings;
    const char* output;
  } cases[] = {
      {interp::Program::kQx, "afb.0.reset_ack = 0x55\n",
       "(reset_afb) ERROR: AFB 3 on COM2 did not return correct 'reset' code.\n"},
      {interp::Program::kQx, "afb.0.silent = 1\n",
       "(com_rcv) COM2 timeout.\n"
       "(reset_afb) ERROR: AFB 3 on COM2 did not return correct 'reset' code.\n"},
      {interp::Program::kQxb, "afb.0.silent = 1\n",
       "(reset_afb) ERROR: AFB 3 on COM2 did not return correct 'reset' code.\n"},
  };
  for (const Case& c : cases) {
    interp::set_program(c.program);
    rebuild(c.settings);
    // Set after rebuild, which resets the camera records. The 3 and the 2 differ from the
    // defaults, so the messages must take them from the selected record.
    misc(0).afb_id = 3;
    misc(0).afb_port = 2;
    reset_afb();
    EXPECT_EQ(take_output(), c.output) << c.settings;
  }
}

}  // namespace
}  // namespace afb
