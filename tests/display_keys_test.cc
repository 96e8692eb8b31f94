// The arrow keys of the real qx program: Right shows the graphics screen (its picture
// file appears, echo and prompt stop), Left brings the console back. Through a pipe, and
// on a terminal, where the graphics screen has the terminal's alternate screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/png_reader.h"
#include "tests/program_runner.h"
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
    for (int i = 0; i < 250 && !std::filesystem::exists(picture_); ++i)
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

}  // namespace
}  // namespace qx_test
