// Crash safety of the real qx: an observing session (both cameras, an image each every
// half minute, compression on camera 1, the temperature log and quick looks) is killed
// with SIGKILL at random moments and started again a few minutes later, many times over,
// through the night and across midnight into the following evenings. After every kill no
// image file is overwritten or cut, no number of a day is used twice, the daily data file
// is one whole record whose counters lie beyond every number of its day on disk, and the
// logs hold only whole records and lines. QX_CRASH_KILLS and QX_CRASH_SEED set the number
// of kills (40, which run across one midnight) and the random seed (a fresh one, printed).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "station/data_file.h"
#include "tests/site_fixture.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSession =
    "sel 1 compress 1 sel 1 type 1 scale 1000 sfw 1\n"
    "sel 0 type 1 scale 1000 sfw 2\n"
    "do 1000 { sel 0 expose 2 sel 1 expose 2 sel 0 rd wthd sel 1 rd wthd sleep 25 }\n";

// The image number a file's name carries, with the directory and the name without its
// letter, so that an image and its compressed copy share it.
std::string image_number(const std::string& path) {
  fs::path p(path);
  return p.parent_path().string() + "/" + p.filename().string().substr(1);
}

// The day of the month an image file's name carries (LddcfSSS.nnn).
int image_day(const std::string& path) {
  return std::stoi(fs::path(path).filename().string().substr(1, 2));
}

// The start of run `run`: the first at 23:00 on the 15th, each a few minutes after the one
// before, through the night until 06:00 and on from 20:00 the next evening.
std::string run_start(long run) {
  constexpr long kStep = 3, kFirst = 23 * 60, kNightStart = 20 * 60, kNightMinutes = 10 * 60;
  const long from_first_evening = kFirst - kNightStart + run * kStep;
  const long night = from_first_evening / kNightMinutes;
  const long minute = kNightStart + from_first_evening % kNightMinutes;
  const long day = 15 + night + minute / (24 * 60);
  char start[48];
  std::snprintf(start, sizeof start, "2026-03-%02ld %02ld:%02ld:00", day, minute / 60 % 24,
                minute % 60);
  return start;
}

long env_number(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

class CrashProgramTest : public SiteTest {
 protected:
  // Checks the files left by a killed run against those before it.
  void check_after_kill(const Files& before, const Files& after) {
    expect_kept(before, after);
    expect_whole(after);
    std::set<std::string> used_before;
    for (const auto& [path, bytes] : before)
      if (is_image(path)) used_before.insert(image_number(path));
    // Per directory and day, the highest number on disk.
    std::map<std::pair<std::string, int>, int> highest;
    for (const auto& [path, bytes] : after) {
      if (!is_image(path)) continue;
      // Only the run that wrote an image compresses it, so a new file never carries a
      // number of its day that was on disk before.
      if (!before.count(path) && used_before.count(image_number(path)))
        ADD_FAILURE() << path << " reuses a number of an earlier run";
      const std::pair key{fs::path(path).parent_path().string(), image_day(path)};
      highest[key] = std::max(highest[key], std::stoi(path.substr(path.size() - 3)));
    }
    const std::string& data = after.at("FILES/QX_DATA.DAT");
    if (data.size() != sizeof(station::DataRecord)) return;
    station::DataRecord record;
    std::memcpy(&record, data.data(), sizeof record);
    // The record counts the images of its own day.
    const std::pair<const char*, int16_t> counters[] = {
        {"IMAGES/AURORAL/CAM0/FILT2", record.auroral_seq[0 * 5 + 2]},
        {"IMAGES/AURORAL/CAM1/FILT1", record.auroral_seq[1 * 5 + 1]},
    };
    for (const auto& [dir, next] : counters)
      if (auto day = highest.find({dir, record.date.day}); day != highest.end()) {
        EXPECT_GT(next, day->second) << dir << " on the " << int(record.date.day);
      }
  }
};

TEST_F(CrashProgramTest, KillsAtRandomMomentsLoseAndDamageNothing) {
  const long kills = env_number("QX_CRASH_KILLS", 40);
  const unsigned seed = static_cast<unsigned>(env_number("QX_CRASH_SEED", std::random_device{}()));
  RecordProperty("seed", std::to_string(seed));
  SCOPED_TRACE("QX_CRASH_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_ms(50, 1500);
  write_file("SCRIPTS/obs", kSession);

  Files before = station_files();
  for (long run = 0; run < kills; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string start = run_start(run);
    SCOPED_TRACE("started " + start);
    use_settings("", start.c_str());
    {
      PtySession station("qx", {"-X", "obs"}, env());
      // Reads its output meanwhile, so that it never waits on a full terminal.
      EXPECT_FALSE(station.wait_for("Fatal error", delay_ms(random) / 1000.0)) << station.screen();
      station.send_signal(SIGKILL);
      EXPECT_EQ(station.wait_exit(10), 128 + SIGKILL) << station.screen();
    }
    const Files after = station_files();
    check_after_kill(before, after);
    if (HasFailure()) break;
    before = after;
  }

  // What the night's runs left: whole images, and compressed copies that expand to them.
  int images = 0;
  for (const auto& [path, bytes] : before) {
    if (!is_image(path)) continue;
    const std::string name = fs::path(path).filename().string();
    if (name[0] == 'A' && bytes.size() == 131584) ++images;
    if (name[0] != 'N') continue;
    std::string raw = path;
    raw[raw.size() - name.size()] = 'A';
    if (before.count(raw)) continue;  // killed while compressing: the image stayed
    RunResult expand =
        run_piped("qxfile", {"expand", "--force", scratch() + path, "-o", scratch() + "x"}, "");
    EXPECT_EQ(expand.status, 0) << path << expand.err;
    EXPECT_EQ(fs::file_size(scratch() + "x"), 131584u) << path;
    ++images;
  }
  RecordProperty("images", images);
  // The runs got on with the night between the kills (how far depends on the host's speed:
  // a sanitizer build writes fewer images in the same real time).
  EXPECT_GT(images, 0);
}

}  // namespace
}  // namespace qx_test
