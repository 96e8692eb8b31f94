// The host time source's offset file and the machine clock on it: a step of the host's
// clock moves the PC's date and time and is noted, while machine time runs straight on.
#include "platform/host_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "tests/temp_dir.h"

namespace platform {
namespace {

TEST(HostOffsetTextTest, WholeSecondsWithASign) {
  struct Case {
    const char* text;
    std::optional<int64_t> seconds;
  };
  // clang-format off
  const Case cases[] = {
      {"3600\n", 3600}, {"-86400", -86400}, {" +5 \r\n", 5}, {"0", 0},
      {"3155760000", 3155760000LL}, {"-3155760000", -3155760000LL},
      {"", {}}, {" \n", {}}, {"3155760001", {}}, {"12 s", {}}, {"1.5", {}}, {"+-3", {}},
      {"--3", {}}, {"x", {}}, {"99999999999999999999999", {}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(parse_host_offset(c.text), c.seconds) << c.text;
}

class HostOffsetFileTest : public testing::Test {
 protected:
  void TearDown() override { set_host_offset_file(""); }
  void write_offset(const std::string& text) {
    const std::string part = path_ + ".new";
    std::ofstream(part) << text;
    std::rename(part.c_str(), path_.c_str());  // as a test steps it: never half written
  }
  // Platform calls, as the station makes them, until the clock has noted a step (or a
  // minute has gone by); the steps taken.
  std::vector<ClockStep> calls_until_a_step(MachineClock& clock) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::vector<ClockStep> steps;
    while (steps.empty() && std::chrono::steady_clock::now() < end) {
      clock.note_call();
      steps = clock.take_steps();
    }
    return steps;
  }
  qx_test::TempDir dir_;
  const std::string path_ = dir_.path() + "/offset";
};

TEST_F(HostOffsetFileTest, StepsMoveTheDateAndTimeButNotMachineTime) {
  write_offset("0\n");
  set_host_offset_file(path_);
  MachineClock clock;
  clock.use_host();
  clock.note_call();
  const MicroTime machine_before = clock.now(), wall_before = clock.wall_now();
  EXPECT_LT(std::llabs(wall_before - machine_before), kMicrosPerSecond);

  // Forward by an hour, back by a day, forward by seconds.
  MicroTime stepped = 0;
  for (int64_t seconds : {3600LL, -86400LL, 30LL}) {
    stepped += seconds * kMicrosPerSecond;
    write_offset(std::to_string(stepped / kMicrosPerSecond) + "\n");
    const std::vector<ClockStep> steps = calls_until_a_step(clock);
    ASSERT_EQ(steps.size(), 1u) << seconds;
    EXPECT_EQ(steps[0].seconds, seconds);
    EXPECT_EQ(steps[0].at, clock.wall_now());
    // Measured between a read of each host clock, so as exact as the host let those two
    // reads follow each other (a busy host may come between them).
    EXPECT_NEAR(double(clock.stepped()), double(stepped), 0.5 * kMicrosPerSecond);
    // Machine time went on by what the test took (far less than any step); the date and
    // time moved by the step as well.
    const MicroTime machine_gone = clock.now() - machine_before;
    EXPECT_GE(machine_gone, 0);
    EXPECT_LT(machine_gone, 60 * kMicrosPerSecond);
    EXPECT_NEAR(double(clock.wall_now() - wall_before - machine_gone), double(stepped),
                0.5 * kMicrosPerSecond);
  }
  // A half-written or malformed file leaves the offset as it was: no step.
  for (const char* text : {"", "-8x", "junk"}) {
    std::ofstream(path_) << text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < end) clock.note_call();
    EXPECT_TRUE(clock.take_steps().empty()) << text;
  }
  // A missing file is no offset: the clock steps back to the host's own time, from the
  // offset kept through the malformed files.
  std::remove(path_.c_str());
  const std::vector<ClockStep> steps = calls_until_a_step(clock);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].seconds, -(3600 - 86400 + 30));
}

TEST_F(HostOffsetFileTest, AnIdleWaitSeesTheStepToo) {
  set_host_offset_file(path_);  // missing for now
  MachineClock clock;
  clock.use_host();
  write_offset("-7200");
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::vector<ClockStep> steps;
  while (steps.empty() && std::chrono::steady_clock::now() < end) {
    clock.resync();
    steps = clock.take_steps();
  }
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].seconds, -7200);
}

}  // namespace
}  // namespace platform
