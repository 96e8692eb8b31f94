// Nights with faults through the real qx: night after night the observing session runs
// from 20:00 (both cameras, an image pair a minute, compression on camera 1, the
// temperature log and quick looks) with faults switched on and off at random between
// nights: file faults (full disk, I/O errors, a partial write, on any of the station's
// files), a failing EMS map, a controller that stops mid-readout, auxiliary boards that go
// silent or answer late. Each night the station reports what fails and goes on (or ends
// with its message where it is made to give up: a compressed copy it cannot write); after it,
// every image it counted as written is there and whole, no file of an earlier night is
// changed, no number of a day is used twice and the logs are whole. QX_FAULT_NIGHTS (2)
// and QX_FAULT_NIGHT_MINUTES (20) set the nights and their length, QX_FAULT_SEED the
// random seed (a fresh one, printed).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/site_fixture.h"

namespace qx_test {
namespace {

using FaultNightsTest = SiteTest;

// The settings of one night's faults, each switched on by a draw of `random`; `count`
// gets how many are on.
std::string draw_faults(std::mt19937& random, int& count) {
  const auto chance = [&random] { return std::uniform_int_distribution<int>(0, 2)(random) == 0; };
  const auto number = [&random](int low, int high) {
    return std::to_string(std::uniform_int_distribution<int>(low, high)(random));
  };
  const auto pick = [&random](const std::vector<std::string>& choices) {
    return choices[std::uniform_int_distribution<size_t>(0, choices.size() - 1)(random)];
  };
  std::string faults;
  const auto add = [&faults, &count](const std::string& line) {
    faults += line + "\n";
    ++count;
  };
  count = 0;
  for (int rule = 0; rule < 2; ++rule)
    if (chance()) {
      const std::string kind = pick({"eio", "enospc", "partial"});
      const std::string operation = kind == "partial" ? "write" : pick({"write", "open", "commit"});
      add("disk.fail.f" + std::to_string(rule) + " = " +
          pick({"A*", "N*", "QX_DATA.DAT*", "QX_TEMP.LOG", "QX_CMND.LOG", "QLOOK.*"}) + " " +
          number(1, 120) + " " + kind + " " + operation);
    }
  if (chance()) add("ems.fail_map = " + number(1, 3000));
  for (const char* board : {"0", "1"}) {
    // A 2 x 2 image is 65536 pixel words: a stop within the first sixteen (the most the
    // board counts to).
    if (chance()) add(std::string("at200.") + board + ".readout_stops = " + number(1, 1 << 20));
    if (chance())
      add(std::string("afb.") + board + "." +
          pick({"silent = 1", "late = 1", "silent_after = " + number(1, 300)}));
  }
  return faults;
}

TEST_F(FaultNightsTest, EachNightReportsItsFaultsAndLosesNothing) {
  const long nights = env_number("QX_FAULT_NIGHTS", 2);
  const long minutes = env_number("QX_FAULT_NIGHT_MINUTES", 20);
  const unsigned seed = random_seed("QX_FAULT_SEED");
  SCOPED_TRACE("QX_FAULT_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  write_file("SCRIPTS/night",
             "sel 1 compress 1 sel 1 type 1 scale 1000 sfw 1\n"
             "sel 0 type 1 scale 1000 sfw 2\n"
             "do " +
                 std::to_string(minutes) +
                 " { sel 0 expose 2 sel 1 expose 2 sel 0 rd wthd sel 1 rd wthd sleep 55 }\n"
                 "stop\n");
  long runs = 0, faults = 0, images = 0, given_up = 0;
  Files before = station_files(true);
  for (long night = 0; night < nights; ++night) {
    int count = 0;
    const std::string settings = draw_faults(random, count);
    char start[48];
    std::snprintf(start, sizeof start, "2026-%02ld-%02ld 20:00:00", 4 + night / 28, 1 + night % 28);
    SCOPED_TRACE(std::string("night of ") + start + " with\n" + settings);
    use_settings(settings, start);
    RunResult run = run_piped("qx", {"-X", "night"}, "", env(), 60 + 30 * minutes);
    // The night ends with its script's stop (status 255, as every end of the program), or
    // earlier where a fault is one the station gives up on (a compressed copy it cannot
    // write, a data file it cannot open): with its message.
    EXPECT_EQ(run.status, 255) << run.out << run.err;
    const bool gave_up = run.out.find("Fatal error") != std::string::npos;
    given_up += gave_up;
    const Files after = station_files(true);
    expect_kept(before, after);
    expect_whole(after);
    expect_numbers_new(before, after);
    expect_counted_there(after);
    images += count_whole_images(fresh_files(before, after));
    if (HasFailure()) break;
    before = after;
    ++runs;
    faults += count;
  }
  RecordProperty("runs", std::to_string(runs));
  RecordProperty("images", std::to_string(images));
  RecordProperty("faults", std::to_string(faults));
  RecordProperty("given_up", std::to_string(given_up));
  EXPECT_GT(images, 0);
}

}  // namespace
}  // namespace qx_test
