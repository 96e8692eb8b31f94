// A stretch of a simulated night through the real qx on the virtual clock, 23:00 to
// 01:00 across midnight (the whole night, 18:00 to 08:00, is bench/night_bench): both
// cameras take an image a minute through the five filters in turn, camera 1's images
// are compressed, the view is drawn every five minutes, the temperature log runs at 15
// and 120 s. Every image is there under its own name, the counters start again at
// midnight, the status lines and temperature records come on schedule, and the
// program's memory and open files stay flat.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "tests/process_figures.h"
#include "tests/site_fixture.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;

constexpr int kFiveMinuteBlocks = 24;  // two hours
constexpr int kImagesPerCamera = kFiveMinuteBlocks * 5;

// One minute: both cameras to filter f, a 10 s exposure each, both read out and written.
std::string minute(int f) {
  const std::string wheel = std::to_string(f);
  return "sel 0 sfw " + wheel + " expose 10 sel 1 sfw " + wheel +
         " expose 10 sel 0 rd wthd sel 1 rd wthd sleep 48\n";
}

// Five minutes, one through each filter.
std::string five_minutes() {
  std::string script;
  for (int f = 0; f < 5; ++f) script += minute(f);
  return script;
}

// After each five minutes the night waits at a checkpoint until the test has taken the
// program's figures (`timeout` lets it go on should the test stop looking).
constexpr const char* kNight =
    "sel 1 compress 1 sel 1 type 1 scale 1000\n"
    "sel 0 type 1 scale 1000\n"
    "do 24 { xeq five view sys \"timeout 60 sh checkpoint\" }\n"
    "stop\n";
static_assert(kFiveMinuteBlocks == 24);

// The checkpoint, in the station's directory: it tells the test through the FIFO
// `reached` and waits for a byte from the FIFO `go`.
constexpr const char* kCheckpoint =
    "echo > reached\n"
    "head -c 1 go > /dev/null\n";

// The test's ends of the two FIFOs, held open for reading and writing, so that neither
// end blocks the checkpoint and a byte for `go` waits in the FIFO until it is read.
struct CheckpointFifos {
  explicit CheckpointFifos(const std::string& dir) {
    EXPECT_EQ(mkfifo((dir + "reached").c_str(), 0600), 0);
    EXPECT_EQ(mkfifo((dir + "go").c_str(), 0600), 0);
    reached = open((dir + "reached").c_str(), O_RDWR | O_NONBLOCK);
    go = open((dir + "go").c_str(), O_RDWR | O_NONBLOCK);
  }
  ~CheckpointFifos() {
    close(reached);
    close(go);
  }
  // True once for each time the station has come to the checkpoint and waits there.
  bool station_waits() const {
    char mark;
    return read(reached, &mark, 1) == 1;
  }
  bool let_go() const { return write(go, "x", 1) == 1; }

  int reached = -1, go = -1;
};

int seconds_of_day(const std::string& hh_mm_ss) {
  return std::stoi(hh_mm_ss.substr(0, 2)) * 3600 + std::stoi(hh_mm_ss.substr(3, 2)) * 60 +
         std::stoi(hh_mm_ss.substr(6, 2));
}

class NightProgramTest : public SiteTest {};

TEST_F(NightProgramTest, AcrossMidnightEveryFileComesOnScheduleAndNothingGrows) {
  write_file("SCRIPTS/night", kNight);
  write_file("SCRIPTS/five", five_minutes());
  write_file("checkpoint", kCheckpoint);
  const CheckpointFifos checkpoint(scratch());
  ASSERT_GE(checkpoint.reached, 0);
  ASSERT_GE(checkpoint.go, 0);
  use_settings("disk.flush = 0\n", "2026-03-15 23:00:00");
  PtySession station("qx", {"-X", "night"}, env());
  // Figures of the program at each checkpoint, while it waits there: the same moments of
  // the night however fast or busy the host is.
  std::vector<ProcessFigures> samples;
  int status = -1;
  for (int polls = 0; status < 0;) {
    while (checkpoint.station_waits()) {
      samples.push_back(process_figures(station.pid()));
      ASSERT_TRUE(checkpoint.let_go());
    }
    status = station.wait_exit(0.05);
    ASSERT_LT(++polls, 6000) << "the night takes too long";
  }
  EXPECT_EQ(status, 255);
  const Files files = station_files();
  expect_whole(files);

  // Every image under its own name; the counters start again at midnight.
  std::map<std::string, std::map<std::string, std::set<int>>> numbers;  // dir, day: numbers
  int raw[2] = {}, compressed[2] = {};
  for (const auto& [path, bytes] : files) {
    if (!is_image(path)) continue;
    const std::string name = fs::path(path).filename().string();
    const int cam = name[3] - '0';
    (name[0] == 'A' ? raw : compressed)[cam]++;
    EXPECT_EQ(path.substr(0, 25), "IMAGES/AURORAL/CAM" + std::to_string(cam) + "/FILT" + name[4]);
    EXPECT_TRUE(numbers[fs::path(path).parent_path()][name.substr(1, 2)]
                    .insert(std::stoi(name.substr(9)))
                    .second)
        << path;
  }
  EXPECT_EQ(raw[0], kImagesPerCamera);
  EXPECT_EQ(compressed[1], kImagesPerCamera);
  EXPECT_EQ(raw[1] + compressed[0], 0);
  EXPECT_EQ(numbers.size(), 10u);  // both cameras, five filters
  for (const auto& [dir, days] : numbers) {
    EXPECT_EQ(days.size(), 2u) << dir;  // the 15th and the 16th
    for (const auto& [day, used] : days) {
      EXPECT_EQ(*used.begin(), 0) << dir << " day " << day;
      EXPECT_EQ(*used.rbegin(), int(used.size()) - 1) << dir << " day " << day;
    }
  }

  // A status line every 120 s, the first at once and again at once after midnight, and
  // the temperature records of both cameras with each.
  const std::string& log = files.at("LOG/QX_CMND.LOG");
  const std::regex status_line(R"((\d\d:\d\d:\d\d)\.\d\d +\d+/\d+ +MB available)");
  std::vector<int> times;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), status_line);
       it != std::sregex_iterator(); ++it)
    times.push_back(seconds_of_day((*it)[1]));
  ASSERT_GE(times.size(), 58u);
  EXPECT_EQ(times.front(), 23 * 3600);
  int after_midnight = 0;
  for (size_t i = 1; i < times.size(); ++i) {
    if (times[i] < times[i - 1]) {
      ++after_midnight;
      EXPECT_LE(times[i], 2) << "the first line of the day comes at once";
    } else {
      EXPECT_GE(times[i] - times[i - 1], 120) << i;
      EXPECT_LE(times[i] - times[i - 1], 122) << i;
    }
  }
  EXPECT_EQ(after_midnight, 1);
  EXPECT_EQ(files.at("LOG/QX_TEMP.LOG").size(), 2 * 228 * times.size());
  const std::string& quick_look = files.at("LOG/QLOOK.15");
  EXPECT_EQ(std::count(quick_look.begin(), quick_look.end(), '\n'), 2 * kImagesPerCamera);

  // Memory and open files flat from the first checkpoint, after the first images, to
  // the last.
  ASSERT_EQ(samples.size(), size_t{kFiveMinuteBlocks});
  const int files_first = samples.front().open_files, files_last = samples.back().open_files;
  const long rss_first = samples.front().rss_kb, rss_last = samples.back().rss_kb;
  RecordProperty("rss_kb_first", std::to_string(rss_first));
  RecordProperty("rss_kb_last", std::to_string(rss_last));
  RecordProperty("open_files", std::to_string(files_last));
#if !defined(__SANITIZE_ADDRESS__)
  // (Built with AddressSanitizer, freed memory is held in quarantine and the size grows.)
  EXPECT_LE(rss_last, rss_first + 1024);
#endif
  EXPECT_LE(files_last, files_first);  // nothing left open grows with the night
}

}  // namespace
}  // namespace qx_test
