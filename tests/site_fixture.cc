// Site fixture for end-to-end runs.
#include "tests/site_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

namespace qx_test {

namespace fs = std::filesystem;

namespace {

// The demo station's startup file for a night: both cameras and boards, the command
// log, the temperature log at 15 and 120 s, quick looks.
constexpr const char* kStartupFile = QX_SOURCE_DIR "/tools/demo/files/night.dat";

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool is_status(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  return starts_with(name, "QX_STATUS.JSON");
}
bool is_log(const std::string& path) { return starts_with(path, "LOG/") && !is_status(path); }
bool is_image(const std::string& path) { return starts_with(path, "IMAGES/"); }

void SiteTest::SetUp() {
  StationTest::SetUp();
  for (const char* dir : {"LOG", "IMAGES", "FILES", "SCRIPTS"})
    fs::create_directories(scratch() + dir);
  write_file("FILES/QX_START.DAT", read_file(kStartupFile));
  use_settings("");
}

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

SiteTest::Files SiteTest::station_files() const {
  Files files;
  for (const char* dir : {"LOG", "IMAGES", "FILES"})
    for (const auto& entry : fs::recursive_directory_iterator(scratch() + dir))
      if (entry.is_regular_file())
        files[fs::relative(entry.path(), scratch()).string()] = read_file(entry.path().string());
  return files;
}

void SiteTest::expect_kept(const Files& before, const Files& after) {
  for (const auto& [path, bytes] : before) {
    if (!is_image(path) && !is_log(path)) continue;
    auto now = after.find(path);
    if (now == after.end()) {
      ADD_FAILURE() << path << " is gone";
    } else if (is_image(path)) {
      EXPECT_TRUE(now->second == bytes) << path << " changed";
    } else {
      EXPECT_TRUE(starts_with(now->second, bytes)) << path << " lost what it held";
    }
  }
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
      EXPECT_FALSE(status.is_discarded()) << path << " is not one whole document:\n" << bytes;
      if (!status.is_discarded()) {
        EXPECT_EQ(status.value("version", 0), 1) << path;
      }
    } else if (name == "QX_TEMP.LOG") {
      EXPECT_EQ(bytes.size() % 228, 0u) << path;
    } else if (is_log(path)) {
      EXPECT_TRUE(bytes.empty() || bytes.back() == '\n') << path << " ends in a torn line";
      // A run's start record begins a line: nothing torn before it.
      for (size_t at = bytes.find("QX started"); at != std::string::npos;
           at = bytes.find("QX started", at + 1))
        EXPECT_TRUE(at == 0 || bytes[at - 1] == '\n') << path << " torn before byte " << at;
    }
  }
}

}  // namespace qx_test
