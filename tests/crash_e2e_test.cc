// Crash safety of the real qx: an observing session (both cameras, an image each every
// half minute, compression on camera 1, the temperature log and quick looks) is killed
// with SIGKILL at random moments and started again a few minutes later, many times over,
// through the night and across midnight into the following evenings. After every kill no
// image file is overwritten or cut, no number of a day is used twice, the daily data file
// is one whole record whose counters lie beyond every number of its day on disk, and the
// logs, as the next start finds them, hold only whole records and lines. QX_CRASH_KILLS and
// QX_CRASH_SEED set the number of kills (40, which run across one midnight) and the random seed (a
// fresh one, printed).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <random>

#include "tests/site_fixture.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;

using CrashProgramTest = SiteTest;

// Runs are planned a few minutes of the night apart (a day of them stays within its
// thousand numbers).
constexpr long kMinutesBetweenRuns = 3;

TEST_F(CrashProgramTest, KillsAtRandomMomentsLoseAndDamageNothing) {
  const long kills = env_number("QX_CRASH_KILLS", 40);
  const unsigned seed = random_seed("QX_CRASH_SEED");
  SCOPED_TRACE("QX_CRASH_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_ms(50, 1500);
  write_file("SCRIPTS/obs", kObservingSession);

  long runs = 0;  // those whose checks held
  Files before = station_files(true);
  for (long run = 0; run < kills; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string start =
        start_not_before_data_day(before, night_run_start(run, kMinutesBetweenRuns));
    SCOPED_TRACE("started " + start);
    use_settings("", start.c_str());
    {
      PtySession station("qx", {"-X", "obs"}, env());
      // Reads its output meanwhile, so that it never waits on a full terminal.
      EXPECT_FALSE(station.wait_for("Fatal error", delay_ms(random) / 1000.0)) << station.screen();
      station.send_signal(SIGKILL);
      EXPECT_EQ(station.wait_exit(10), 128 + SIGKILL) << station.screen();
    }
    const Files after = station_files(true);
    // Messages reach the command log piece by piece as the console shows them: a kill
    // between two pieces of a line leaves a torn end, which the next start cuts off.
    expect_kept(as_reopened(before), as_reopened(after));
    expect_whole(as_reopened(after));
    expect_numbers_new(before, after);
    expect_counters_ahead(after);
    if (HasFailure()) break;
    before = after;
    ++runs;
  }
  RecordProperty("runs", std::to_string(runs));

  // What the night's runs left: whole images, and compressed copies that expand to them.
  const int images = count_whole_images(before);
  RecordProperty("images", images);
  // The runs got on with the night between the kills (how far depends on the host's speed:
  // a sanitizer build writes fewer images in the same real time).
  EXPECT_GT(images, 0);
}

}  // namespace
}  // namespace qx_test
