// Power cuts under the real qx: the observing session (both cameras, compression on
// camera 1, the temperature log and quick looks) runs on the disk model that loses power,
// at a random disk operation or a random moment of machine time, and starts again on what
// the disk held, many times over through the night and across midnight. An image counts
// as written once the station said so in the command log ("Wrote file") or the data file
// names it as its camera's last file. After every cut each counted image is on disk and
// whole, every image file on disk is whole, none written before is changed, no number of
// a day is used twice, the data file is one whole record whose counters lie beyond the
// numbers of its day on disk, and the logs, as the station finds them at its next start
// (a torn end cut off), hold whole lines and records. QX_POWER_CUTS and QX_POWER_SEED set
// the number of cuts (30) and the random seed (a fresh one, printed). A fixed case cuts the
// very first start before it made its data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/clock.h"
#include "platform/power_cut_disk.h"
#include "tests/site_fixture.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;

// Runs are planned six minutes of the night apart (a cut by time comes within five), so a
// day of runs stays within its thousand numbers.
constexpr long kMinutesBetweenRuns = 6;

class PowerCutTest : public SiteTest {
 protected:
  void check_after_cut(const Files& before, const Files& after) {
    expect_kept(as_reopened(before), as_reopened(after));
    expect_whole(as_reopened(after));
    expect_numbers_new(before, after);
    expect_counters_ahead(after);
    expect_counted_there(after);
    for (const auto& [path, bytes] : after)
      if (is_image(path) && fs::path(path).filename().string()[0] == 'A') {
        EXPECT_EQ(image_bytes(bytes), kSessionImageBytes) << path << " is cut";
      }
    images_ += count_whole_images(fresh_files(before, after));
  }
  int images_ = 0;
};

TEST_F(PowerCutTest, CutsAtRandomMomentsLoseAndDamageNothing) {
  const long cuts = env_number("QX_POWER_CUTS", 30);
  const unsigned seed = random_seed("QX_POWER_SEED");
  SCOPED_TRACE("QX_POWER_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  // Most cuts come within the first images of a run, some while it is well under way.
  std::uniform_int_distribution<int> operation(1, 1500), seconds(0, 300), by_time(0, 2);
  write_file("SCRIPTS/obs", kObservingSession);

  long runs = 0;  // those whose checks held
  Files before = station_files(true);
  for (long run = 0; run < cuts; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string start =
        start_not_before_data_day(before, night_run_start(run, kMinutesBetweenRuns));
    std::string cut = "disk.power_cut.seed = " + std::to_string(random()) + "\n";
    if (by_time(random) == 0) {
      const platform::CivilTime c = platform::to_civil(
          *platform::parse_civil(start.c_str()) + platform::MicroTime{seconds(random)} * 1'000'000);
      char at[48];
      std::snprintf(at, sizeof at, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                    c.minute, c.second);
      cut += "disk.power_cut.at = " + std::string(at) + "\n";
    } else {
      cut += "disk.power_cut.after = " + std::to_string(operation(random)) + "\n";
    }
    SCOPED_TRACE("started " + start + " with\n" + cut);
    use_settings(cut, start.c_str());
    {
      PtySession station("qx", {"-X", "obs"}, env());
      EXPECT_EQ(station.wait_exit(300), platform::kPowerCutExitStatus) << station.screen();
    }
    const Files after = station_files(true);
    check_after_cut(before, after);
    if (HasFailure()) break;
    before = after;
    ++runs;
  }
  RecordProperty("runs", std::to_string(runs));
  RecordProperty("images", images_);
  EXPECT_GT(images_, 0);
}

// The station's very first start loses power at its first disk operation, before it made
// its data file: the next start makes one and files its images as on any night.
TEST_F(PowerCutTest, CutBeforeTheFirstDataFileLeavesAStationThatStartsAgain) {
  write_file("SCRIPTS/obs", kObservingSession);
  Files before = station_files(true);
  for (const char* cut : {"disk.power_cut.after = 1\n", "disk.power_cut.after = 1200\n"}) {
    SCOPED_TRACE(cut);
    use_settings(cut, night_run_start(0, kMinutesBetweenRuns).c_str());
    {
      PtySession station("qx", {"-X", "obs"}, env());
      EXPECT_EQ(station.wait_exit(300), platform::kPowerCutExitStatus) << station.screen();
    }
    const Files after = station_files(true);
    check_after_cut(before, after);
    before = after;
  }
  EXPECT_GT(images_, 0);
}

}  // namespace
}  // namespace qx_test
