// Board firmware model: answers and their timing, the wheel, failures, settings; and
// the station climate its sensors see.
#include "sim/afb_firmware.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "afb/afb_codes.h"
#include "sim/afb_sensors.h"
#include "tests/station_fixture.h"
#include "tests/test_clock.h"

namespace sim {
namespace {

// Stands in for the host's end of the serial line. It keeps each answer with its arrival time, so
// a test can compare bytes and timing separately.
struct Answers : SerialEndpoint {
  struct Answer {
    uint8_t byte;
    platform::MicroTime at;
  };
  std::vector<Answer> got;
  void line_receive(uint8_t byte, const LineFormat& format) override {
    EXPECT_EQ(format, kLine9600_8N2);
    got.push_back({byte, platform::machine().clock.now()});
  }
};

class AfbFirmwareTest : public qx_test::StationTest {
 protected:
  // Builds a board from settings text. read_afb_settings must run before check(), because it
  // records the bad values that check() reports. A failing ASSERT returns from this helper only,
  // so the test would go on with board_ as it was, null at first.
  void power_on(const std::string& settings_text = "", int board = 0) {
    platform::Settings settings;
    ASSERT_TRUE(settings.load_text(settings_text, "test"));
    AfbSettings s = read_afb_settings(settings, board);
    ASSERT_EQ(settings.check(), std::nullopt);
    // On a second call the new board is built before the old one is destroyed, so both briefly
    // refer to head_. answers_ also carries over, which is why tests clear it between boards.
    board_ = std::make_unique<AfbFirmware>(platform::machine(), board, head_, s);
    board_->connect_line(&answers_);
  }
  // The board holds references to the machine and to head_, so it is destroyed before the base
  // class takes down the fixture.
  void TearDown() override {
    board_.reset();
    StationTest::TearDown();
  }
  platform::MicroTime now() { return platform::machine().clock.now(); }
  void command(uint8_t byte) { board_->line_receive(byte, kLine9600_8N2); }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> b;
    for (const auto& a : answers_.got) b.push_back(a.byte);
    return b;
  }

  CameraHead head_;
  std::unique_ptr<AfbFirmware> board_;
  Answers answers_;
};

TEST_F(AfbFirmwareTest, AnswersEachCommandInTurnAfterItsProcessingTime) {
  power_on("afb.0.id = 6\n");
  platform::MicroTime start = now();
  command(afb::kCodeCamid);
  command(afb::kCameraBit | afb::kCodeRfw);  // the camera bit is not looked at
  command(afb::kCodeHeater);
  command(afb::kCodeReset);
  // Queued before the reset starts, so it survives the reset and is answered after it. A byte that
  // arrives during the restart, as further down, is lost.
  command(0x06);
  qx_test::run_for(100'000);
  std::vector<uint8_t> expected{0x16, 0x08, 0x01, afb::kResetAcknowledge, 0x15};
  EXPECT_EQ(bytes(), expected);
  ASSERT_EQ(answers_.got.size(), 5u);
  platform::MicroTime first = answers_.got[0].at - start;
  // An answer cannot arrive sooner than its own character takes on the line: 11 bits with start
  // and stop bits at 9600 baud, about 1.15 ms.
  EXPECT_GT(first, kLine9600_8N2.character_time());
  EXPECT_LT(first, 10'000);
  EXPECT_GT(answers_.got[3].at - answers_.got[2].at, 40'000);  // a reset takes its time

  answers_.got.clear();
  command(afb::kCodeReset);
  // 10 ms falls inside the reset, which the check above showed to take more than 40 ms.
  qx_test::run_for(10'000);
  command(afb::kCodeCamid);  // not heard while the firmware restarts
  qx_test::run_for(100'000);
  EXPECT_EQ(bytes(), std::vector<uint8_t>{afb::kResetAcknowledge});
}

TEST_F(AfbFirmwareTest, TheWheelTakesTheShorterWayAndItsTimePerPosition) {
  power_on("afb.0.wheel_step = 300\n");
  platform::MicroTime start = now();
  command(afb::kCodeSetWheel + 2);
  qx_test::run_for(1000);
  EXPECT_EQ(head_.filter_position, -1);  // turning
  // Two positions at 300 ms each take 600 ms, which leaves about 100 ms for the answer to cross
  // the line.
  qx_test::run_for(700'000);
  ASSERT_EQ(bytes(), std::vector<uint8_t>{0x0A});
  EXPECT_GE(answers_.got[0].at - start, 600'000);
  EXPECT_EQ(head_.filter_position, 2);
  start = now();
  command(afb::kCodeSetWheel + 4);  // 2 to 4, or the other way round: two either way
  command(afb::kCodeSetWheel + 0);  // 4 to 0 is one position on
  qx_test::run_for(1'000'000);
  ASSERT_EQ(answers_.got.size(), 3u);
  EXPECT_EQ(answers_.got[2].byte, 0x08);
  // Two positions and then one make 3 x 300 = 900 ms. Going back from 4 to 0 would take four
  // positions, 1.8 s in total, and miss the one-second run.
  EXPECT_GE(answers_.got[2].at - start, 900'000);
  EXPECT_LT(answers_.got[2].at - start, 950'000);
  EXPECT_EQ(head_.filter_position, 0);
}

TEST_F(AfbFirmwareTest, ForcedAnswersSilenceAndLateness) {
  // The code's prefix and digits may be in either case. A forced answer of 0 is really sent, since
  // -1 is what leaves the board its own answer.
  power_on("afb.0.reply.0x2b = 0x0B\nafb.0.reply.0X09 = 0x85\nafb.0.reset_ack = 0\n");
  command(0x2B);
  command(afb::kCodeHeater);
  command(afb::kCodeReset);
  qx_test::run_for(100'000);
  EXPECT_EQ(bytes(), (std::vector<uint8_t>{0x0B, 0x85, 0x00}));

  answers_.got.clear();
  power_on("afb.0.silent = 1\n");
  command(afb::kCodeSetWheel + 1);
  qx_test::run_for(1'000'000);
  EXPECT_TRUE(answers_.got.empty());
  EXPECT_EQ(head_.filter_position, 1);  // it still does what it is told

  answers_.got.clear();
  power_on("afb.0.silent_after = 2\n");
  for (int i = 0; i < 4; ++i) command(afb::kCodeTei);
  qx_test::run_for(100'000);
  EXPECT_EQ(answers_.got.size(), 2u);  // then it goes silent for good

  power_on("afb.0.late = 1\n");
  answers_.got.clear();
  platform::MicroTime start = now();
  command(afb::kCodeTei);
  // Three seconds leave one second beyond kLateAnswer for the processing and the character itself.
  qx_test::run_for(3'000'000);
  ASSERT_EQ(answers_.got.size(), 1u);
  EXPECT_GE(answers_.got[0].at - start, kLateAnswer);
}

TEST_F(AfbFirmwareTest, ACharacterInAnotherFrameIsDropped) {
  power_on();
  board_->line_receive(afb::kCodeCamid, LineFormat{12, 0x03});
  board_->line_receive(afb::kCodeCamid, LineFormat{6, 0x07});
  // Five commands were answered within this same time in the first test, so an empty list means
  // that nothing was accepted, not that an answer is still due.
  qx_test::run_for(100'000);
  EXPECT_TRUE(answers_.got.empty());
}

TEST_F(AfbFirmwareTest, BadSettingsNameTheKey) {
  // Values just past a limit (ID 8 of 0..7, code 0x80 of 0x7F, answer 0x100 of one byte) are
  // refused. Duplicates are found by code, not by spelling: 0x09 and 0x9 collide, and so do
  // reset_ack and reply.0x73.
  struct Case {
    const char* text;
    const char* problem;
  } cases[] = {
      {"afb.1.id = 8\n", "afb.1.id"},
      {"afb.1.reply.12 = 1\n", "hexadecimal"},
      {"afb.1.reply.0x80 = 1\n", "hexadecimal"},
      {"afb.1.reply.0x09 = 0x100\n", "afb.1.reply.0x09"},
      {"afb.1.reply.0x09 = 1\nafb.1.reply.0x9 = 2\n", "already set"},
      {"afb.1.reset_ack = 6\nafb.1.reply.0x73 = 6\n", "already set"},
      {"afb.1.loud = 1\n", "unknown key 'afb.1.loud'"},
  };
  for (const Case& c : cases) {
    platform::Settings settings;
    ASSERT_TRUE(settings.load_text(c.text, "sim.txt"));
    // The returned settings are not needed: the problems are left in `settings`, where check()
    // finds them together with keys that nothing has read.
    read_afb_settings(settings, 1);
    auto problem = settings.check();
    ASSERT_TRUE(problem.has_value()) << c.text;
    EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
  }
}

TEST_F(AfbFirmwareTest, TheCameraHeadFollowsTheCoolingCcd) {
  power_on();
  double warm = head_.ccd_temperature_c;
  EXPECT_GT(warm, 0.0);
  qx_test::run_for(30 * 60 * platform::kMicrosPerSecond);
  // The tolerance of 1 degree allows for the undershoot, which is still settling half an hour
  // after power-on.
  EXPECT_NEAR(head_.ccd_temperature_c, -30.0, 1.0);
}

TEST_F(AfbFirmwareTest, APowerOnResetAfterUseAnswersAsAFreshBoard) {
  power_on("afb.0.late = 1\n");
  qx_test::run_for(600'000);                                    // the cooler on its way down
  for (uint8_t byte : {0x02, 0x23, 0x73, 0x05}) command(byte);  // a wheel move, a reset queued
  qx_test::run_for(300'000);  // a late answer on the line, the wheel turning, the rest to do
  ASSERT_TRUE(answers_.got.empty());
  ASSERT_EQ(head_.filter_position, -1);
  board_->power_on_reset();
  EXPECT_EQ(head_.filter_position, 0);
  CameraHead fresh_head;
  AfbSettings settings;
  // Must match the settings of the board under test, which keeps its own through the reset;
  // otherwise the answer times below would differ.
  settings.late = true;
  AfbFirmware fresh(platform::machine(), 0, fresh_head, settings);
  Answers fresh_answers;
  fresh.connect_line(&fresh_answers);
  // The comparison covers the whole AfbState, including the queue, the transmitter's time and the
  // answer count, so a field added there is checked here too.
  EXPECT_EQ(board_->state(), fresh.state());
  EXPECT_EQ(head_.ccd_temperature_c, fresh_head.ccd_temperature_c);  // the cooler starts anew

  for (uint8_t byte : {0x22, 0x02, 0x05, 0x07, 0x01}) {
    command(byte);
    fresh.line_receive(byte, kLine9600_8N2);
  }
  // Long enough for the 2 s delay of late answers on top of the wheel move at the default 200 ms
  // per position.
  qx_test::run_for(4'000'000);
  ASSERT_EQ(answers_.got.size(), 5u);  // nothing from before the reset
  ASSERT_EQ(fresh_answers.got.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(answers_.got[i].byte, fresh_answers.got[i].byte) << i;
    EXPECT_EQ(answers_.got[i].at, fresh_answers.got[i].at) << i;
  }
  // Exact equality is meant: both boards are number 0 with the same power-on time, so the climate
  // gives them the same value.
  EXPECT_EQ(head_.ccd_temperature_c, fresh_head.ccd_temperature_c);
}

TEST(StationClimateTest, TheCcdCoolsWithAnUndershootAndTheNightIsColdestBeforeDawn) {
  platform::MicroTime evening = platform::from_civil(2026, 1, 15, 18, 0, 0);
  auto at = [&](double minutes) {
    // `evening` serves both as the origin of `minutes` and as the power-on time, so at(0) is the
    // moment the cooler starts. A minute is 60e6 microseconds.
    return station_climate(0, evening + static_cast<platform::MicroTime>(minutes * 60e6), evening);
  };
  EXPECT_NEAR(at(0).ccd_c, at(0).internal_c, 0.2);
  EXPECT_LT(at(5).ccd_c, at(0).ccd_c);
  EXPECT_LT(at(20).ccd_c, -30.3);  // past the set point
  EXPECT_NEAR(at(60).ccd_c, -30.0, 0.2);
  EXPECT_LT(at(9 * 60).external_c, at(21 * 60).external_c);  // 03:00 against 15:00
  Climate night = at(9 * 60);
  EXPECT_TRUE(night.heater_on);
  EXPECT_GT(night.dome_c, night.external_c);
  EXPECT_GT(night.internal_c, night.dome_c);
  EXPECT_LT(night.wheel_c, night.internal_c);
  // 3'600'000'000 microseconds are one hour, by when the cooler has settled. Board 1 holds its CCD
  // one degree colder than board 0.
  EXPECT_NEAR(station_climate(1, evening + 3'600'000'000, evening).ccd_c, -31.0, 0.2);
}

TEST(StationClimateTest, ConverterReadingsSpanTheirScales) {
  EXPECT_EQ(temperature_reading(-40.0), 0);
  // 5 degrees is 45 of the 90 degrees above -40, and 45 / 90 * 256 = 128.
  EXPECT_EQ(temperature_reading(5.0), 128);
  // 50 degrees would scale to 256, which does not fit in 8 bits, so the reading stops at 255;
  // below the scale it stops at 0.
  EXPECT_EQ(temperature_reading(50.0), 255);  // the top of the scale reads 255
  EXPECT_EQ(temperature_reading(-60.0), 0);
  EXPECT_EQ(voltage_reading(5.0, kPlus5FullScaleV), 128);
  // The sign is dropped: 15 / 20 * 256 = 192.
  EXPECT_EQ(voltage_reading(-15.0, kFifteenFullScaleV), 192);
}

}  // namespace
}  // namespace sim
