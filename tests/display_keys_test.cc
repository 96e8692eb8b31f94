// The arrow keys of the real qx program: Right shows the graphics screen (its picture
// file appears, echo and prompt stop), Left brings the console back. Through a pipe, and
// on a terminal, where the graphics screen has the terminal's alternate screen. The
// status line on the graphics screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/png_reader.h"
#include "tests/program_runner.h"
#include "tests/screen_text.h"
#include "tests/temp_dir.h"

namespace qx_test {
namespace {

class DisplayKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    picture_ = dir_ + "/QX_SCREEN.PNG";
    std::ofstream(dir_ + "/QX_START.DAT") << "";
    env_ = Environment{{{"QX_LOG", dir_}, {"QX_FILES", dir_}, {"TERM", "xterm"}}, dir_};
  }

  bool picture_appears() {
    for (int i = 0; i < 1500 && !std::filesystem::exists(picture_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::filesystem::exists(picture_);
  }

  TempDir temp_{"qx-keys"};
  std::string dir_, picture_;
  Environment env_;
};

TEST_F(DisplayKeysTest, ArrowKeysThroughAPipe) {
  std::string keys = std::string("\0\x4D", 2) + "print 7\n" + std::string("\0\x4Bprint 8\n", 10);
  RunResult r = run_piped("qx", {}, keys, env_);
  EXPECT_EQ(r.out, "*7\n\n*print 8\n8\n*");  // no echo and no prompt between the arrows
  EXPECT_EQ(r.status, 255);
  auto png = read_png(picture_);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 640);
  EXPECT_EQ(png->height, 480);
  EXPECT_TRUE(std::all_of(png->rgb.begin(), png->rgb.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(DisplayKeysTest, GraphicsScreenTakesTheTerminalsAlternateScreen) {
  PtySession s("qx", {}, env_);
  ASSERT_TRUE(s.wait_for("*"));
  EXPECT_FALSE(std::filesystem::exists(picture_));
  s.type("\x1b[C");
  ASSERT_TRUE(s.wait_for("(Left arrow returns to the console)")) << s.screen();
  EXPECT_NE(s.screen().find("\x1b[?1049h"), std::string::npos) << s.screen();
  EXPECT_NE(s.screen().find("QX graphics screen: " + picture_ + "  (Left arrow"), std::string::npos)
      << s.screen();
  EXPECT_TRUE(picture_appears());
  s.type("\x1b[D");
  ASSERT_TRUE(s.wait_for("\x1b[?1049l")) << s.screen();
  s.type("\x1a");
  EXPECT_EQ(s.wait_exit(), 255);
}

TEST_F(DisplayKeysTest, AFatalSignalLeavesTheAlternateScreen) {
  PtySession s("qx", {}, env_);
  ASSERT_TRUE(s.wait_for("*"));
  s.type("\x1b[C");
  ASSERT_TRUE(s.wait_for("(Left arrow returns to the console)")) << s.screen();
  s.send_signal(SIGTERM);
  EXPECT_EQ(s.wait_exit(), 128 + SIGTERM);
  EXPECT_NE(s.screen().find("\x1b[?1049l"), std::string::npos) << s.screen();
}

// Each status line on the graphics screen replaces the one before in its place, the first
// shows the measured disk figures, and a line longer than the place is cut at its end.
TEST_F(DisplayKeysTest, StatusLinesOnTheGraphicsScreenReplaceEachOther) {
  // The boards' calibration, so that no sampling error returns the display to text mode.
  std::ofstream(dir_ + "/QX_START.DAT")
      << "-log -temperature_log\n-afb 0 0 -tei 50 -40 -afb 1 1 -tei 50 -40\n";
  env_.vars["QX_SIM"] = dir_ + "/sim.txt";
  for (const std::string disk : {"123/2047", "3000000/7000000"}) {
    std::ofstream(dir_ + "/sim.txt")
        << "clock.virtual = 1\nclock.start = 2026-03-15 21:30:00\ndisk.mb = " << disk << "\n";
    std::filesystem::remove(dir_ + "/QX_CMND.LOG");
    RunResult r = run_piped("qx", {}, std::string("\0\x4D", 2) + "sleep 300\n", env_);
    EXPECT_EQ(r.status, 255);
    std::ifstream in(dir_ + "/QX_CMND.LOG");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::regex status(R"(\d\d:\d\d:\d\d\.\d\d +\d+/\d+ +MB available)");
    std::vector<std::string> lines;
    for (std::sregex_iterator it(log.begin(), log.end(), status), end; it != end; ++it)
      lines.push_back(it->str());
    ASSERT_EQ(lines.size(), 3u) << log;
    EXPECT_NE(lines[0].find(disk + " MB available"), std::string::npos) << lines[0];
    auto png = read_png(picture_);
    ASSERT_TRUE(png);
    // The whole width of the bottom line: nothing of a long line beyond the screen's edge
    // or wrapped round to the next row.
    const ColourAt rgb = [&png](int x, int y) {
      const auto c = png->at(x, y);
      return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    };
    EXPECT_EQ(pixels_not_showing(rgb, 0, 640, 322, lines[2], 39, 0), 0) << lines[2];
  }
}

}  // namespace
}  // namespace qx_test
