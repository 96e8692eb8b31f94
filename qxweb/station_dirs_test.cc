// Where qxweb looks for the station's files, and the path check every file request goes
// through: inside the directory it is served, outside of it never.
#include "qxweb/station_dirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/temp_dir.h"

namespace qxweb {
namespace {

namespace fs = std::filesystem;

// Checks the choice between variables and defaults, then runs file_below over a small tree with a
// file, a directory and two links. Environment variables belong to the whole process, so the first
// test clears the one it sets right after the call.
TEST(StationDirsTest, TheStationDirectoryAndTheVariables) {
  unsetenv("QX_LOG");
  unsetenv("QX_STATUS");
  unsetenv("QX_SCREEN");
  setenv("QX_IMAGE", "/data/images", 1);
  const StationDirs dirs = station_dirs("/var/lib/qx");
  unsetenv("QX_IMAGE");
  EXPECT_EQ(dirs.logs, "/var/lib/qx/logs");
  EXPECT_EQ(dirs.images, "/data/images");
  EXPECT_EQ(dirs.files, "/var/lib/qx/files");
  EXPECT_EQ(dirs.status, "/var/lib/qx/logs/QX_STATUS.JSON");
  EXPECT_EQ(dirs.screen, "/var/lib/qx/logs/QX_SCREEN.PNG");
}

TEST(StationDirsTest, FilesBelowTheRootOnly) {
  qx_test::TempDir scratch;
  const std::string root = scratch.path() + "/logs";
  fs::create_directories(root + "/night");
  std::ofstream(root + "/night/QLOOK.15") << "0 2 30 21:30:00 680\n";
  std::ofstream(scratch.path() + "/secret") << "x";
  // This link has a harmless name and an existing target, so the comparison of resolved paths is
  // what has to refuse it.
  fs::create_symlink(scratch.path() + "/secret", root + "/out");
  fs::create_symlink(root + "/night/QLOOK.15", root + "/in");
  std::string why;
  // canonical() on the expected side, since the temporary directory may itself be reached through
  // a link.
  EXPECT_EQ(file_below(root, "night/QLOOK.15", &why), fs::canonical(root + "/night/QLOOK.15"));
  // A link that stays inside is followed, and the answer is its target's path, not its own.
  EXPECT_EQ(file_below(root, "in", &why), fs::canonical(root + "/night/QLOOK.15"));
  struct Refused {
    std::string path;
    const char* why;
  };
  // The reason is compared too, which shows that the intended check refused the path. The NUL case
  // needs its length of 8: without it the string would end at "night" and be refused as "not a
  // file" instead.
  for (const Refused& r : {Refused{"../secret", "'.' or '..' in the path"},
                           Refused{"night/../../secret", "'.' or '..' in the path"},
                           Refused{"./night/QLOOK.15", "'.' or '..' in the path"},
                           Refused{scratch.path() + "/secret", "absolute or empty path"},
                           Refused{"", "absolute or empty path"},
                           Refused{std::string("night\0/x", 8), "NUL or backslash in the path"},
                           Refused{"night\\QLOOK.15", "NUL or backslash in the path"},
                           Refused{"out", "leads out of the station's directory"},
                           Refused{"night", "not a file"}, Refused{"night/none", "no such file"}}) {
    EXPECT_FALSE(file_below(root, r.path, &why)) << r.path;
    EXPECT_EQ(why, r.why) << r.path;
  }
}

}  // namespace
}  // namespace qxweb
