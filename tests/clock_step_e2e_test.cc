// The real qx on the host clock while that clock steps (through clock.offset_file), forward
// and back by seconds, an hour or a day: during sleep, dusk, an exposure, a readout and at
// the prompt. Waits are timed here on the test's monotonic clock (lower bounds exact, upper
// bounds generous); each step must show in the command log where it happened and in the
// status file; image files, their numbers and the daily data file follow the new date.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "astro/sun_times.h"
#include "tests/param_names.h"
#include "tests/site_fixture.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using testing::Not;
using Clock = std::chrono::steady_clock;

constexpr int64_t kDay = 86400;
// How long after a command's echo the test steps the clock: well inside the wait that
// follows (which the command log's order then proves).
constexpr auto kStepDelay = std::chrono::seconds(2);
// Beyond the time a wait asked for, what a busy host may add. Steps back are larger, so a
// wait that a step stretched shows.
constexpr double kSlack = 60;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string civil_text(int64_t seconds) {
  const time_t t = seconds;
  tm c{};
  gmtime_r(&t, &c);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &c);
  return text;
}

// "YYYY-MM-DDTHH:MM:SSZ" of the status file, in seconds.
int64_t iso_seconds(const std::string& text) {
  tm c{};
  EXPECT_NE(strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &c), nullptr) << text;
  return timegm(&c);
}

class ClockStepProgramTest : public SiteTest {
 protected:
  // qx on the host clock from `start` (a time of the station clock, which keeps UT).
  void start_station(int64_t start) {
    write_file("sim.txt", "clock.start = " + civil_text(start) +
                              "\nclock.offset_file = " + offset_path() + "\nsky.scene = test\n");
    start_ = start;
    launched_ = Clock::now();
    station_ = std::make_unique<PtySession>("qx", std::vector<std::string>{}, env());
    ASSERT_TRUE(station_->wait_for("\r\n*", 60)) << station_->screen();
  }
  PtySession& station() { return *station_; }
  // The station clock now, at the latest (qx sets it a moment after it was launched).
  int64_t station_clock_now() const {
    return start_ + int64_t(seconds_since(launched_)) + 1 + offset_;
  }

  // Types `line`, which ends with "print N" so its end shows; returns when its echo shows.
  void type_line(const std::string& line) {
    station().type(line + "\r");
    ASSERT_TRUE(station().wait_for(line + "\r\n", 60)) << station().screen();
  }
  // Types `line` and steps the clock by `step` kStepDelay after its echo, inside the wait
  // the line begins; returns when the echo showed.
  Clock::time_point type_line_and_step(const std::string& line, int64_t step) {
    type_line(line);
    const Clock::time_point echoed = Clock::now();
    std::this_thread::sleep_for(kStepDelay);
    step_clock(step);
    return echoed;
  }
  // Waits for the "print N" of the line typed.
  void wait_printed(int n, double timeout_s) {
    ASSERT_TRUE(station().wait_for("\r\n" + std::to_string(n) + "\r\n", timeout_s))
        << station().screen();
  }

  // Steps the host clock as qx sees it (the file is replaced whole, as a test must).
  void step_clock(int64_t seconds) {
    offset_ += seconds;
    const std::string part = offset_path() + ".new";
    std::FILE* f = std::fopen(part.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%lld\n", static_cast<long long>(offset_));
    std::fclose(f);
    ASSERT_EQ(std::rename(part.c_str(), offset_path().c_str()), 0);
  }

  void stop_station() {
    station().type("stop\r");
    EXPECT_EQ(station().wait_exit(60), 255) << station().screen();
  }

  std::string command_log() const { return read_file(scratch() + "LOG/QX_CMND.LOG"); }
  // Waits up to a minute for `done`, looking every 50 ms (the station notes a step at its
  // next idle pass, which a busy host may make late).
  template <typename Done>
  static void wait_until(Done done) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end && !done())
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  json status() const {
    return json::parse(read_file(scratch() + "LOG/QX_STATUS.JSON"), nullptr, false);
  }

  // The command log has the step's line after `before` and before `after` (both command
  // lines: the log holds what was typed, not what was printed); the time in it is on the
  // stepped clock. Returns that time of day in seconds.
  int expect_step_logged(int64_t seconds, const std::string& before, const std::string& after) {
    const std::string log = command_log();
    char sign = seconds < 0 ? '-' : '+';
    const std::regex line(std::string("Clock stepped by \\") + sign +
                          std::to_string(std::llabs(seconds)) +
                          " s at ([0-9]{2}):([0-9]{2}):([0-9]{2})\n");
    std::smatch m;
    const size_t from = log.find(before);
    EXPECT_NE(from, std::string::npos) << before << " in\n" << log;
    if (from == std::string::npos) return -1;
    const std::string rest = "\n" + log.substr(from + before.size());
    if (!std::regex_search(rest, m, line)) {
      ADD_FAILURE() << "no step of " << seconds << " s after " << before << " in\n" << log;
      return -1;
    }
    const size_t next = rest.find("\n" + after);
    EXPECT_NE(next, std::string::npos) << "no " << after << " after " << before << " in\n" << log;
    EXPECT_LT(size_t(m.position(0)), next) << after << ": the step was not during it\n" << log;
    return std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
  }

  // The status file's record of the steps: `count` of them, the last by `seconds`.
  void expect_status_steps(int count, int64_t seconds) {
    const json document = status();
    ASSERT_FALSE(document.is_discarded());
    const json& steps = document["clock_steps"];
    EXPECT_EQ(steps["count"], count) << steps.dump();
    ASSERT_TRUE(steps["last"].is_object()) << steps.dump();
    EXPECT_EQ(steps["last"]["seconds"], seconds);
    EXPECT_LE(iso_seconds(steps["last"]["at"]), iso_seconds(document["written"]));
  }

 private:
  std::string offset_path() const { return scratch() + "clock-offset"; }
  std::unique_ptr<PtySession> station_;
  int64_t start_ = 0;
  Clock::time_point launched_;
  int64_t offset_ = 0;
};

// The station clock's start of every case: the demo site's March evening.
const int64_t kEvening = 1773610200;  // 2026-03-15 21:30:00

struct StepCase {
  const char* name;
  int64_t seconds;
};

// clang-format off
const StepCase kSleepSteps[] = {
    {"90 s forward", 90}, {"90 s back", -90}, {"an hour forward", 3600}, {"a day back", -kDay},
};
const StepCase kExposureSteps[] = {
    {"90 s back", -90}, {"an hour forward", 3600}, {"an hour back", -3600},
    {"a day forward", kDay},
};
const StepCase kReadoutSteps[] = {{"a day forward", kDay}, {"an hour back", -3600}};
const StepCase kDuskSteps[] = {
    {"an hour forward", 3600}, {"a day forward", kDay}, {"a day back", -kDay},
};
// clang-format on

class SleepStepTest : public ClockStepProgramTest, public testing::WithParamInterface<StepCase> {};

TEST_P(SleepStepTest, SleepLastsWhatItAskedFor) {
  const int64_t step = GetParam().seconds;
  start_station(kEvening);
  const Clock::time_point asked = type_line_and_step("sleep 10 print 71", step);
  wait_printed(71, 10 + kSlack + 30);
  // Ten seconds on the station clock's whole-second count, less the part of a second
  // the clock had run into when the sleep began (and the echo's way here).
  const double slept = seconds_since(asked);
  EXPECT_GE(slept, 8.5);
  EXPECT_LE(slept, 10 + kSlack);
  stop_station();
  const int at = expect_step_logged(step, "sleep 10 print 71\n", "stop\n");
  // The time in the line is on the new clock: the step plus the few seconds since start.
  const int64_t expected = ((kEvening + step) % kDay + kDay) % kDay;
  EXPECT_GE((at - expected + kDay) % kDay, 0);
  EXPECT_LE((at - expected + kDay) % kDay, 90) << at << " vs " << expected;
  expect_status_steps(1, step);
}

INSTANTIATE_TEST_SUITE_P(Steps, SleepStepTest, testing::ValuesIn(kSleepSteps),
                         CaseNamedBy<&StepCase::name>());

class ExposureStepTest : public ClockStepProgramTest, public testing::WithParamInterface<StepCase> {
 protected:
  double last_centre_mean() {
    const json document = status();
    EXPECT_TRUE(document["cameras"][0]["last_image"].is_object()) << document.dump(1);
    return document["cameras"][0]["last_image"]["centre_mean"].get<double>();
  }
};

TEST_P(ExposureStepTest, AnExposureIsNeitherCutShortNorStretched) {
  const int64_t step = GetParam().seconds;
  start_station(kEvening);
  // The same exposure of the test scene without a step and with one: the same light.
  type_line("sel 0 type 1 scale 1000 sfw 1 expose 4 rd wthd print 72");
  wait_printed(72, 4 + kSlack);
  const double reference = last_centre_mean();
  EXPECT_GT(reference, 1000);  // well above an unexposed frame's bias
  const Clock::time_point asked = type_line_and_step("expose 4 rd wthd print 73", step);
  wait_printed(73, 4 + kSlack + 30);
  const double waited = seconds_since(asked);
  EXPECT_GE(waited, 4);
  EXPECT_LE(waited, 4 + kSlack);
  EXPECT_NEAR(last_centre_mean(), reference, reference * 0.01);
  EXPECT_THAT(station().screen(), Not(HasSubstr("no image read")));
  stop_station();
  expect_step_logged(step, "expose 4 rd wthd print 73\n", "stop\n");
  expect_status_steps(1, step);
  // The image carries the day its exposure began in its name, as one across midnight does,
  // with that day's next number.
  EXPECT_EQ(status()["cameras"][0]["last_image"]["file"], "AURORAL/CAM0/FILT1/A1501004.001");
}

INSTANTIATE_TEST_SUITE_P(Steps, ExposureStepTest, testing::ValuesIn(kExposureSteps),
                         CaseNamedBy<&StepCase::name>());

class ReadoutStepTest : public ClockStepProgramTest,
                        public testing::WithParamInterface<StepCase> {};

TEST_P(ReadoutStepTest, AReadoutIsNeverOverrun) {
  const int64_t step = GetParam().seconds;
  start_station(kEvening);
  // At 40 kHz a full frame at 1 x 1 takes 6.6 s to read. The 1 s exposure is over when 73
  // is printed and rd starts the readout at once, so a step 1.5 s after the test sees 73
  // falls inside the readout however late the test sees it (up to 5 s).
  type_line("sel 0 type 1 scale 1000 sb 1 pb 1 rr 0 expose 1 sleep 3 print 73 rd wthd print 74");
  wait_printed(73, 3 + kSlack);
  const Clock::time_point asked = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  step_clock(step);
  wait_printed(74, 7 + kSlack + 30);
  // A readout the step cut short would end just after it.
  EXPECT_GE(seconds_since(asked), 4);
  EXPECT_THAT(station().screen(), Not(HasSubstr("ERROR")));
  // The transfer only polls and reads: the step is noted at the station's next idle pass,
  // in wthd's wait or, when the controller is done by then, at the prompt.
  wait_until([&] { return command_log().find("Clock stepped") != std::string::npos; });
  stop_station();
  expect_step_logged(step, "rd wthd print 74\n", "stop\n");
  const json document = status();
  const json& camera = document["cameras"][0];
  EXPECT_EQ(camera["controller"]["last_readout"], "image") << camera.dump(1);
  // The step came after the exposure had ended and before the readout did (on the clock
  // before the step, to the second).
  const int64_t stepped_at = iso_seconds(document["clock_steps"]["last"]["at"]) - step;
  EXPECT_GE(stepped_at, iso_seconds(camera["last_image"]["start"]) + 1);
  EXPECT_LE(stepped_at, iso_seconds(camera["controller"]["last_readout_at"]) - step);
}

INSTANTIATE_TEST_SUITE_P(Steps, ReadoutStepTest, testing::ValuesIn(kReadoutSteps),
                         CaseNamedBy<&StepCase::name>());

// In mid-December at the demo site the sun reaches -12 degrees at nearly the same time
// each day (within seconds), so dusk is about as far on any nearby day's clock.
const astro::Site kSite{69.65, 18.96, 100};
const int64_t kDecemberNoon = 1797422400;  // 2026-12-16 12:00:00

class DuskStepTest : public ClockStepProgramTest, public testing::WithParamInterface<StepCase> {};

TEST_P(DuskStepTest, DuskWaitsForTheSunOnTheSteppedClock) {
  const int64_t step = GetParam().seconds;
  const int64_t dusk = astro::next_sun_crossing(kSite, -12, true, kDecemberNoon, kDay).value();
  const int64_t start = dusk - 30;
  start_station(start);
  type_line("dusk -12 print 75");
  ASSERT_TRUE(station().wait_for("dusk -12: waiting until " + civil_text(dusk), 30));
  std::this_thread::sleep_for(kStepDelay);
  step_clock(step);
  const Clock::time_point stepped = Clock::now();
  // On the new clock: an hour on, the sun is lower already; a day either way, that day's
  // dusk is some thirty seconds away.
  const int64_t new_now = station_clock_now();
  const int64_t next = astro::next_sun_crossing(kSite, -12, true, new_now, kDay).value();
  const double remaining = next - new_now < kDay / 2 ? double(next - new_now) : 0;
  wait_printed(75, remaining + kSlack + 30);
  const double waited = seconds_since(stepped);
  EXPECT_GE(waited, remaining - 1);
  EXPECT_LE(waited, remaining + kSlack);
  if (remaining > 0) {
    // The wait was worked out again on the new clock.
    EXPECT_THAT(station().screen(), HasSubstr("dusk -12: waiting until " + civil_text(next)));
  }
  station().type("sun print 76\r");
  wait_printed(76, 30);
  const std::string screen = station().screen();
  const size_t sun = screen.rfind("sun  altitude");
  ASSERT_NE(sun, std::string::npos) << screen;
  EXPECT_LE(std::stod(screen.substr(sun + 13)), -11.9) << screen.substr(sun);
  expect_step_logged(step, "dusk -12 print 75\n", "sun print 76\n");
  stop_station();
  expect_status_steps(1, step);
}

INSTANTIATE_TEST_SUITE_P(Steps, DuskStepTest, testing::ValuesIn(kDuskSteps),
                         CaseNamedBy<&StepCase::name>());

// At the prompt: a day forward, a day back, then seconds back within the day. Every image
// is named by the day of the clock as it stands, no file is written over and no number
// comes again; the daily data file follows the day. (The quick-look file keeps the name
// of the day the station started, as it does past midnight.)
TEST_F(ClockStepProgramTest, FilesFollowTheNewDateAndNoNumberComesAgain) {
  start_station(kEvening);
  const std::string take = "sel 0 type 1 scale 1000 sfw 2 expose 1 rd wthd print ";
  auto take_image = [&](int n) {
    type_line(take + std::to_string(n));
    wait_printed(n, 10 + kSlack);
  };
  auto step_at_prompt = [&](int64_t seconds, int count) {
    step_clock(seconds);
    // The status file tells once the station has seen the step at its prompt.
    wait_until([&] {
      const json document = status();
      return !document.is_discarded() && document["clock_steps"]["count"] == count;
    });
    expect_status_steps(count, seconds);
  };
  const std::string dir = scratch() + "IMAGES/AURORAL/CAM0/FILT2/";
  take_image(81);
  const std::string first = read_file(dir + "A1502001.000");
  ASSERT_FALSE(first.empty());

  step_at_prompt(kDay, 1);
  take_image(82);
  EXPECT_TRUE(fs::exists(dir + "A1602001.000"));
  std::string data = read_file(scratch() + "FILES/QX_DATA.DAT");
  ASSERT_GE(data.size(), 6u);
  EXPECT_EQ(data[0], 16);  // the data file's day

  step_at_prompt(-kDay, 2);
  take_image(83);
  step_at_prompt(-20, 3);
  take_image(84);
  stop_station();

  // Back on the 15th the day's counters start again, yet the names taken are skipped.
  EXPECT_EQ(read_file(dir + "A1502001.000"), first);
  for (const char* name : {"A1502001.001", "A1502001.002"})
    EXPECT_TRUE(fs::exists(dir + name)) << name;
  data = read_file(scratch() + "FILES/QX_DATA.DAT");
  EXPECT_EQ(data[0], 15);
  // The command log tells each step where it came, and each file by its name.
  const std::string log = command_log();
  size_t at = 0;
  for (const char* line :
       {"Wrote file A1502001.000", "Clock stepped by +86400 s at 21:30:", "Wrote file A1602001.000",
        "Clock stepped by -86400 s at 21:3", "Wrote file A1502001.001",
        "Clock stepped by -20 s at 21:", "Wrote file A1502001.002"}) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << " in order in\n" << log;
  }
  EXPECT_THAT(station().screen(), Not(HasSubstr("Clock stepped")));  // the log's alone
}

}  // namespace
}  // namespace qx_test
