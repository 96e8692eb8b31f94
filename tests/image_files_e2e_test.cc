// Image files written by the real qx and qxb: the files of a readout and wthd, and the
// rule that no image file is ever overwritten, even when the program is killed and
// started again the same day.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "tests/program_runner.h"
#include "tests/station_fixture.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kShot = "type 1 scale 1000 expose 2 rd wthd";

class ImageFilesProgramTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    write_file("QX_START.DAT", "");
    fs::create_directories(scratch() + "IMAGES");
    use_settings("");
  }

  void use_settings(const std::string& faults) {
    write_file("sim.txt", "clock.virtual = 1\nclock.start = 2026-03-15 21:30:00\n" + faults);
  }

  Environment env() {
    return Environment{{{"QX_SIM", scratch() + "sim.txt"},
                        {"QX_FILES", scratch()},
                        {"QX_IMAGE", scratch() + "IMAGES"}},
                       scratch()};
  }

  // The image files below the image prefix ("AURORAL/CAM0/FILT0/A1500002.000") and sizes.
  std::map<std::string, uintmax_t> image_files() {
    std::map<std::string, uintmax_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(scratch() + "IMAGES"))
      if (entry.is_regular_file())
        files[fs::relative(entry.path(), scratch() + "IMAGES").string()] = entry.file_size();
    return files;
  }

  // Files' contents, to show that none changed.
  std::map<std::string, std::string> image_contents() {
    std::map<std::string, std::string> contents;
    for (const auto& [name, size] : image_files())
      contents[name] = read_file(scratch() + "IMAGES/" + name);
    return contents;
  }

  // True when this build can take an image (rd is built); else the test is skipped.
};

TEST_F(ImageFilesProgramTest, AReadoutAndTwoWthdMakeTwoNumberedFiles) {
  for (const char* program : {"qx", "qxb"}) {
    SCOPED_TRACE(program);
    fs::remove_all(scratch() + "IMAGES");
    fs::remove(scratch() + "QX_DATA.DAT");
    fs::create_directories(scratch() + "IMAGES");
    RunResult run = run_piped(program, {}, std::string(kShot) + " wthd\n", env());
    EXPECT_THAT(run.out, testing::Not(testing::HasSubstr("ERROR")));
    std::map<std::string, uintmax_t> files = image_files();
    ASSERT_EQ(files.size(), 2u) << run.out;
    const std::string first = files.begin()->first, second = std::next(files.begin())->first;
    EXPECT_THAT(first, testing::MatchesRegex("AURORAL/CAM0/FILT[0-4]/A150[0-4]002\\.000"));
    EXPECT_EQ(second.substr(0, second.size() - 3) + "000", first);
    EXPECT_EQ(second.substr(second.size() - 3), "001");
    for (const auto& [name, size] : files) EXPECT_EQ(size, 131584u) << name;
    bool writes_line = std::string(program) == "qx";
    EXPECT_EQ(run.out.find("Writing " + scratch() + "IMAGES\\AURORAL\\") != std::string::npos,
              writes_line);
  }
}

TEST_F(ImageFilesProgramTest, AKillAndARestartTheSameDayNeverOverwriteAFile) {
  struct Case {
    const char* program;
    const char* faults;  // the first run's disk
  };
  const Case cases[] = {
      {"qx", ""},
      {"qxb", ""},
      // Killed after a failed write: the partial file is on disk, the run went no further.
      {"qx", "disk.fail.img = A*.0?? 3 eio\n"},
      {"qxb", "disk.fail.img = A*.0?? 3 eio\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.faults);
    fs::remove_all(scratch() + "IMAGES");
    fs::remove(scratch() + "QX_DATA.DAT");
    fs::create_directories(scratch() + "IMAGES");
    use_settings(c.faults);
    {
      PtySession first(c.program, {}, env());
      ASSERT_TRUE(first.wait_for("*"));
      first.type(std::string(kShot) + " print 7\r");
      ASSERT_TRUE(first.wait_for("7\r\n*", 60)) << first.screen();
    }  // killed (SIGKILL): no shutdown
    const std::map<std::string, std::string> before = image_contents();
    ASSERT_EQ(before.size(), 1u);
    use_settings("");
    RunResult second = run_piped(c.program, {}, std::string(kShot) + "\n", env());
    const std::map<std::string, std::string> after = image_contents();
    ASSERT_EQ(after.size(), 2u) << second.out;
    const std::string& old_name = before.begin()->first;
    EXPECT_EQ(after.at(old_name), before.begin()->second) << old_name;
    EXPECT_EQ(std::next(after.begin())->first.substr(old_name.size() - 3), "001");
    EXPECT_EQ(std::next(after.begin())->second.size(), 131584u);
  }
}

}  // namespace
}  // namespace qx_test
