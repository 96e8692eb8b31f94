// Site fixture for end-to-end runs.
#include "tests/site_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "platform/clock.h"
#include "station/data_file.h"

namespace qx_test {

namespace fs = std::filesystem;

namespace {

// The demo station's startup file for a night: both cameras and boards, the command
// log, the temperature log at 15 and 120 s, quick looks.
constexpr const char* kStartupFile = QX_SOURCE_DIR "/tools/demo/files/night.dat";

bool starts_with(const std::string& s, const std::string& prefix) {
  // compare() clamps the length to what s holds, so an s shorter than the prefix compares unequal
  // instead of throwing.
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Matches the start of the file name alone, whatever the directory, so QX_STATUS.JSON.new counts
// as a status file too.
bool is_status(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  return starts_with(name, "QX_STATUS.JSON");
}
// The path must be relative to the scratch directory, as station_files() keys it; an absolute path
// matches neither this test nor is_image().
bool is_log(const std::string& path) { return starts_with(path, "LOG/") && !is_status(path); }
bool is_image(const std::string& path) { return starts_with(path, "IMAGES/"); }

// With names of the form LddcfSSS.nnn, characters 1 and 2 are the day: "A1502000.007" gives 15.
// std::stoi throws on a name without digits there, so call it for image paths only.
int image_day(const std::string& path) {
  return std::stoi(fs::path(path).filename().string().substr(1, 2));
}

std::string image_number(const std::string& path) {
  fs::path p(path);
  return p.parent_path().string() + "/" + p.filename().string().substr(1);
}

// Time is counted in minutes of observing, 600 to a night, from 20:00 on the first evening. Run 0
// lies 180 minutes in, which is 23:00. With a step of 60, run 7 lies 600 minutes in: night 1,
// minute 1200, so 20:00 on 16 March.
std::string night_run_start(long run, long step_minutes) {
  constexpr long kFirst = 23 * 60, kNightStart = 20 * 60, kNightMinutes = 10 * 60;
  const long from_first_evening = kFirst - kNightStart + run * step_minutes;
  const long night = from_first_evening / kNightMinutes;
  const long minute = kNightStart + from_first_evening % kNightMinutes;
  // The minute can pass midnight: 300 minutes in gives minute 1500, hour 25 of the 15th. The round
  // trip through from_civil() and to_civil() turns that into 01:00 on the 16th, and likewise
  // carries the day number.
  const platform::CivilTime start = platform::to_civil(platform::from_civil(
      2026, 3, 15 + static_cast<int>(night), static_cast<int>(minute / 60), minute % 60, 0));
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:00", start.year, start.month,
                start.day, start.hour, start.minute);
  return text;
}

// An empty value counts as unset. Text that does not begin with a number gives 0, not the
// fallback.
long env_number(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

unsigned random_seed(const char* variable) {
  const auto seed = static_cast<unsigned>(env_number(variable, std::random_device{}()));
  testing::Test::RecordProperty("seed", std::to_string(seed));
  std::printf("%s=%u\n", variable, seed);
  // Flushed before the test goes on, because buffered output would be lost if the process aborted.
  std::fflush(stdout);
  return seed;
}

void SiteTest::SetUp() {
  StationTest::SetUp();
  // Directory names are appended to scratch() without a separator, so it has to end in one.
  for (const char* dir : {"LOG", "IMAGES", "FILES", "SCRIPTS"})
    fs::create_directories(scratch() + dir);
  // QX_START.DAT is the name the station opens when its command line names no startup file.
  write_file("FILES/QX_START.DAT", read_file(kStartupFile));
  use_settings("");
}

// `extra` goes in as it stands after the clock lines, so it must bring its own line ends. Each
// call writes sim.txt anew, including the clock, so a test may call this again after SetUp().
void SiteTest::use_settings(const std::string& extra, const char* start) {
  write_file("sim.txt", std::string("clock.virtual = 1\nclock.start = ") + start + "\n" + extra);
}

Environment SiteTest::env() const {
  return Environment{{{"QX_SIM", scratch() + "sim.txt"},
                      {"QX_LOG", scratch() + "LOG"},
                      {"QX_IMAGE", scratch() + "IMAGES"},
                      {"QX_SCRIPT", scratch() + "SCRIPTS"},
                      {"QX_FILES", scratch() + "FILES"}},
                     scratch()};
}

namespace {
// "DIGEST:" then the size and a hash of the bytes.
constexpr const char* kDigestMark = "DIGEST:";
}  // namespace

// Logs and data files are held whole even with `image_digests`. Two results that are to be
// compared must come from the same mode, since a digest does not equal the bytes it stands for.
SiteTest::Files SiteTest::station_files(bool image_digests) const {
  Files files;
  for (const char* dir : {"LOG", "IMAGES", "FILES"})
    for (const auto& entry : fs::recursive_directory_iterator(scratch() + dir)) {
      if (!entry.is_regular_file()) continue;
      const std::string path = fs::relative(entry.path(), scratch()).string();
      struct stat st;
      // If stat() fails, the file is read whole, as there is nothing to check a remembered digest
      // against.
      if (!image_digests || !is_image(path) || stat(entry.path().c_str(), &st) != 0) {
        files[path] = read_file(entry.path().string());
        continue;
      }
      // Widened before multiplying, so the nanosecond count cannot overflow a narrower time type.
      const int64_t modified_ns = int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
      Digest& digest = digests_[path];
      // An empty `held` marks an entry that operator[] has just made. The inode tells apart a file
      // put in place of another with the same size and time.
      if (digest.held.empty() || digest.inode != st.st_ino || digest.size != st.st_size ||
          digest.modified_ns != modified_ns) {
        const std::string bytes = read_file(entry.path().string());
        // std::hash is only sure to repeat its values within one run of a program, so digests may
        // be compared within this process but not stored for a later one.
        digest = Digest{st.st_ino, st.st_size, modified_ns,
                        kDigestMark + std::to_string(bytes.size()) + ":" +
                            std::to_string(std::hash<std::string>{}(bytes))};
      }
      files[path] = digest.held;
    }
  return files;
}

size_t SiteTest::image_bytes(const std::string& held) {
  if (!starts_with(held, kDigestMark)) return held.size();
  // std::stoul stops at the second colon: "DIGEST:131584:42" gives 131584.
  return std::stoul(held.substr(std::strlen(kDigestMark)));
}

void SiteTest::expect_kept(const Files& before, const Files& after) {
  for (const auto& [path, bytes] : before) {
    // The data file and the status file are rewritten in normal running, so they are left out.
    if (!is_image(path) && !is_log(path)) continue;
    auto now = after.find(path);
    // The very path must still exist: a raw image replaced by its compressed copy counts as gone.
    if (now == after.end()) {
      ADD_FAILURE() << path << " is gone";
    } else if (is_image(path)) {
      EXPECT_TRUE(now->second == bytes) << path << " changed";
    } else {
      EXPECT_TRUE(starts_with(now->second, bytes)) << path << " lost what it held";
    }
  }
}

SiteTest::Files SiteTest::as_reopened(Files files) {
  constexpr size_t kTemperatureRecordBytes = 228;
  for (auto& [path, bytes] : files) {
    if (!is_log(path)) continue;
    if (fs::path(path).filename() == "QX_TEMP.LOG") {
      // Drops the odd bytes at the end: 500 bytes are cut to 456, two whole records.
      bytes.resize(bytes.size() - bytes.size() % kTemperatureRecordBytes);
    } else {
      // Without any line end, find_last_of() returns npos, and adding 1 wraps to 0, so the log
      // becomes empty.
      bytes.resize(bytes.find_last_of('\n') + 1);
    }
  }
  return files;
}

void SiteTest::expect_whole(const Files& files) {
  for (const auto& [path, bytes] : files) {
    const std::string name = fs::path(path).filename().string();
    if (name == "QX_DATA.DAT") {
      // Created empty at start-up; from the first image on, one whole record.
      EXPECT_TRUE(bytes.size() == 254 || bytes.empty()) << path << ": " << bytes.size();
    } else if (name == "QX_STATUS.JSON") {
      // Replaced whole: always one complete document (what a kill leaves beside it in
      // QX_STATUS.JSON.new is never read).
      const nlohmann::json status = nlohmann::json::parse(bytes, nullptr, false);
      // The parser was told not to throw, so broken text arrives here as a discarded value.
      EXPECT_FALSE(status.is_discarded()) << path << " is not one whole document:\n" << bytes;
      if (!status.is_discarded()) {
        // A missing version reads as 0 and fails as well.
        EXPECT_EQ(status.value("version", 0), 1) << path;
      }
    } else if (name == "QX_TEMP.LOG") {
      EXPECT_EQ(bytes.size() % 228, 0u) << path;
    } else if (is_log(path)) {
      EXPECT_TRUE(bytes.empty() || bytes.back() == '\n') << path << " ends in a torn line";
      EXPECT_EQ(bytes.find('\0'), std::string::npos) << path << " holds a zero byte (a torn line)";
      // A run's start record begins a line: nothing torn before it.
      for (size_t at = bytes.find("QX started"); at != std::string::npos;
           at = bytes.find("QX started", at + 1))
        EXPECT_TRUE(at == 0 || bytes[at - 1] == '\n') << path << " torn before byte " << at;
    }
  }
}

void SiteTest::expect_numbers_new(const Files& before, const Files& after) {
  // Keys leave out the letter, so a new compressed file is reported when the raw file of that
  // number was there before, and the other way round.
  std::set<std::string> used_before;
  for (const auto& [path, bytes] : before)
    if (is_image(path)) used_before.insert(image_number(path));
  for (const auto& [path, bytes] : after) {
    // Only the run that wrote an image compresses it, so a new file never carries a
    // number of its day that was on disk before.
    if (is_image(path) && !before.count(path) && used_before.count(image_number(path)))
      ADD_FAILURE() << path << " reuses a number of an earlier run";
  }
}

void SiteTest::expect_counters_ahead(const Files& files) {
  // A cut before the first start opened the data file leaves none, and then no image
  // may be on disk either: the station opens the file before it takes any image.
  const auto found = files.find("FILES/QX_DATA.DAT");
  if (found == files.end()) {
    for (const auto& [path, bytes] : files)
      if (is_image(path)) ADD_FAILURE() << path << " is on disk without a data file";
    return;
  }
  const std::string& data = found->second;
  // An empty data file holds no counters yet; expect_whole() judges any other size.
  if (data.size() != sizeof(station::DataRecord)) return;
  station::DataRecord record;
  std::memcpy(&record, data.data(), sizeof record);
  // Per directory, the highest number of the record's day.
  std::map<std::string, int> highest;
  for (const auto& [path, bytes] : files) {
    // Numbers are counted per day, so images of other days say nothing about this record's
    // counters.
    if (!is_image(path) || image_day(path) != record.date.day) continue;
    const std::string dir = fs::path(path).parent_path().string();
    // The number is the three-digit extension. Raw and compressed files both count, since either
    // one uses it up.
    highest[dir] = std::max(highest[dir], std::stoi(path.substr(path.size() - 3)));
  }
  // The counters lie in one array with five places per camera: camera 0, filter 2 is index 2, and
  // camera 1, filter 1 is index 6. These are the two directories kObservingSession writes to.
  const std::pair<const char*, int16_t> counters[] = {
      {"IMAGES/AURORAL/CAM0/FILT2", record.auroral_seq[0 * 5 + 2]},
      {"IMAGES/AURORAL/CAM1/FILT1", record.auroral_seq[1 * 5 + 1]},
  };
  for (const auto& [dir, next] : counters)
    if (highest.count(dir)) {
      EXPECT_GT(next, highest[dir]) << dir << " on the " << int(record.date.day);
    }
}

std::string SiteTest::start_not_before_data_day(const Files& files, const std::string& planned) {
  auto data = files.find("FILES/QX_DATA.DAT");
  if (data == files.end() || data->second.size() != sizeof(station::DataRecord)) return planned;
  station::DataRecord record;
  std::memcpy(&record, data->second.data(), sizeof record);
  char day[32];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d 00:01:00", record.date.year, record.date.month,
                record.date.day);
  // Both texts are zero-padded with the largest unit first, so string order is time order. A
  // record of 16 March turns a planned "2026-03-15 23:30:00" into "2026-03-16 00:01:00".
  return std::string(day) > planned ? day : planned;
}

std::string SiteTest::raw_image_path(const std::string& path) {
  std::string raw = path;
  // The file name's first character, found by counting back from the end, so that a letter N in a
  // directory name is left alone.
  char& letter = raw[raw.size() - fs::path(path).filename().string().size()];
  if (letter == 'N') letter = 'A';
  return raw;
}

namespace {
// The raw path of a session image file name ("A15020002.000": camera 0, filter 2).
std::string session_image_path(const std::string& name) {
  return "IMAGES/AURORAL/CAM" + name.substr(3, 1) + "/FILT" + name.substr(4, 1) + "/A" +
         name.substr(1);
}
}  // namespace

std::set<std::string> SiteTest::counted_images(const Files& files) {
  // A set, because the log and the data file can name the same image.
  std::set<std::string> counted;
  const auto add = [&counted](const std::string& name) {
    if (name.size() == 12 && (name[0] == 'A' || name[0] == 'N'))
      counted.insert(session_image_path(name));
  };
  if (auto log = files.find("LOG/QX_CMND.LOG"); log != files.end()) {
    const std::string& text = log->second;
    for (size_t at = text.find("Wrote file "); at != std::string::npos;
         at = text.find("Wrote file ", at + 1)) {
      const size_t start = at + 11;
      // A name cut short at the end of the log has no space after it; it is taken up to the end
      // and add() drops it for its length.
      add(text.substr(start, text.find(' ', start) - start));
    }
  }
  if (auto data = files.find("FILES/QX_DATA.DAT"); data != files.end()) {
    for (size_t camera = 0; data->second.size() == sizeof(station::DataRecord) && camera < 2;
         ++camera) {
      // Each camera has 80 bytes in last_file, and the text ends at its first zero byte.
      const std::string last(data->second.c_str() + offsetof(station::DataRecord, last_file) +
                             80 * camera);
      add(last.substr(last.find_last_of("\\/") + 1));
    }
  }
  return counted;
}

void SiteTest::expect_counted_there(const Files& files) {
  for (const std::string& raw : counted_images(files)) {
    std::string compressed = raw;
    // Image names are 12 characters long, so this is the letter.
    compressed[raw.size() - 12] = 'N';
    if (auto file = files.find(raw); file != files.end()) {
      // A raw file that is present must be whole, even if a compressed copy lies beside it.
      EXPECT_EQ(image_bytes(file->second), kSessionImageBytes) << raw << " was written and is cut";
    } else {
      EXPECT_TRUE(files.count(compressed)) << raw << " was written and is gone";
    }
  }
}

SiteTest::Files SiteTest::fresh_files(const Files& before, const Files& after) {
  Files fresh;
  for (const auto& [path, bytes] : after) {
    auto old = before.find(path);
    if (old != before.end() && old->second == bytes) continue;
    fresh[path] = bytes;
    const std::string raw = raw_image_path(path);
    // The raw file comes along even when unchanged; without it count_whole_images() would take the
    // compressed copy for one that had replaced it.
    if (is_image(path) && after.count(raw)) fresh[raw] = after.at(raw);
  }
  return fresh;
}

int SiteTest::count_whole_images(const Files& files) const {
  int images = 0;
  for (const auto& [path, bytes] : files) {
    if (!is_image(path)) continue;
    const char letter = fs::path(path).filename().string()[0];
    if (letter == 'A' && image_bytes(bytes) == kSessionImageBytes) ++images;
    // An image present in both forms is counted by its raw file alone.
    if (letter != 'N' || files.count(raw_image_path(path))) continue;  // the raw file stayed
    // Expansion reads the file on disk, not `files`, so the scratch directory must still hold what
    // `files` describes. The output path is reused for each image, hence --force.
    const std::string expanded = scratch() + "expanded";
    RunResult expand =
        run_piped("qxfile", {"expand", "--force", scratch() + path, "-o", expanded}, "");
    EXPECT_EQ(expand.status, 0) << path << expand.err;
    EXPECT_EQ(fs::file_size(expanded), kSessionImageBytes) << path;
    ++images;
  }
  return images;
}

}  // namespace qx_test
