// Scoped temporary directories: removed with their files by the process that made them,
// and a directory that cannot be made stops the test with a clear reason.
#include "tests/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace qx_test {
namespace {

namespace fs = std::filesystem;

TEST(TempDirTest, GoesWithItsFilesAndOnlyInTheProcessThatMadeIt) {
  std::string path;
  {
    TempDir dir("qx-tempdir");
    path = dir.path();
    EXPECT_TRUE(fs::is_directory(path));
    fs::create_directories(path + "/a/b");
    std::ofstream(path + "/a/b/file") << "x";
    pid_t child = fork();
    if (child == 0) {
      // A forked child that leaves through the destructors (no exec) keeps it.
      dir.~TempDir();
      _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(fs::exists(path + "/a/b/file"));
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(TempDirTest, ADirectoryThatCannotBeMadeNamesItsPathAndTheReason) {
  TempDir outer;
  const std::optional<std::string> saved =
      std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
  setenv("TMPDIR", (outer.path() + "/missing").c_str(), 1);
  std::string message;
  try {
    TempDir dir("qx-tempdir");
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  if (saved) {
    setenv("TMPDIR", saved->c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_THAT(message, testing::StartsWith("cannot make a temporary directory " + outer.path() +
                                           "/missing/qx-tempdir-XXXXXX: "));
  EXPECT_THAT(message, testing::HasSubstr("No such file or directory"));
}

}  // namespace
}  // namespace qx_test
