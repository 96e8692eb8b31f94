// The arrow keys of the real qx program: Right shows the graphics screen (its picture
// file appears, echo and prompt stop), Left brings the console back. Through a pipe, and
// on a terminal, where the graphics screen has the terminal's alternate screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/png_reader.h"

extern char** environ;

namespace qx_test {
namespace {

using namespace std::chrono_literals;

class DisplayKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qx-keys-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    picture_ = dir_ + "/QX_SCREEN.PNG";
  }
  void TearDown() override {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }

  // Starts build/qx in the scratch directory with QX_LOG there and no host display;
  // on a pseudo-terminal when `terminal`, else with pipes.
  void start(bool terminal) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      if (v.starts_with("QX_") || v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") ||
          v.starts_with("TERM="))
        continue;
      env.push_back(v);
    }
    env.push_back("QX_LOG=" + dir_);
    env.push_back("TERM=xterm");
    int to_child[2] = {-1, -1}, from_child[2] = {-1, -1};
    if (terminal) {
      int master = -1;
      pid_ = forkpty(&master, nullptr, nullptr, nullptr);
      in_ = master;
      out_ = dup(master);
    } else {
      // Close-on-exec, so that the child keeps only its standard descriptors (and sees
      // the end of its input when the test closes it).
      ASSERT_EQ(pipe2(to_child, O_CLOEXEC), 0);
      ASSERT_EQ(pipe2(from_child, O_CLOEXEC), 0);
      pid_ = fork();
    }
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (!terminal) {
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        dup2(from_child[1], STDERR_FILENO);
      }
      if (chdir(dir_.c_str()) != 0) _exit(120);
      std::vector<char*> envp;
      for (auto& v : env) envp.push_back(v.data());
      envp.push_back(nullptr);
      std::string qx = std::string(QX_BUILD_DIR) + "/qx";
      execle(qx.c_str(), qx.c_str(), static_cast<char*>(nullptr), envp.data());
      _exit(121);
    }
    if (!terminal) {
      close(to_child[0]);
      close(from_child[1]);
      in_ = to_child[1];
      out_ = from_child[0];
    }
  }

  void type(const std::string& bytes) {
    ASSERT_EQ(write(in_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads output until it holds `text` after what earlier calls consumed; returns what
  // came up to and including it (everything read, on a time-out or the end).
  std::string read_until(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      if (size_t at = output_.find(text); at != std::string::npos) {
        std::string got = output_.substr(0, at + text.size());
        output_.erase(0, at + text.size());
        return got;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) break;
      char buf[512];
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      output_.append(buf, size_t(n));
    }
    std::string got = output_;
    output_.clear();
    return got;
  }

  int exit_status() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool picture_appears() const {
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < deadline;) {
      if (std::filesystem::exists(picture_)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::string dir_, picture_, output_;
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
};

TEST_F(DisplayKeysTest, ArrowKeysThroughAPipe) {
  start(false);
  EXPECT_EQ(read_until("*"), "*");
  EXPECT_FALSE(std::filesystem::exists(picture_));

  type(std::string("\0\x4D", 2));
  ASSERT_TRUE(picture_appears());
  auto png = read_png(picture_);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 640);
  EXPECT_EQ(png->height, 480);
  EXPECT_TRUE(std::all_of(png->rgb.begin(), png->rgb.end(), [](uint8_t b) { return b == 0; }));

  type("print 7\n");
  EXPECT_EQ(read_until("7\n"), "7\n");  // no echo, no prompt

  type(std::string("\0\x4Bprint 8\n", 10));
  std::string back = read_until("8\n8\n");
  EXPECT_NE(back.find("*print 8\n8\n"), std::string::npos) << back;
  close(in_);
  in_ = -1;
  EXPECT_EQ(exit_status(), 255);
}

TEST_F(DisplayKeysTest, GraphicsScreenTakesTheTerminalsAlternateScreen) {
  start(true);
  read_until("*");
  type("\x1b[C");
  std::string shown = read_until("(Left arrow returns to the console)");
  EXPECT_NE(shown.find("\x1b[?1049h"), std::string::npos) << shown;
  EXPECT_NE(shown.find("QX graphics screen: " + picture_ + "  (Left arrow"), std::string::npos)
      << shown;
  EXPECT_TRUE(picture_appears());

  type("\x1b[D");
  std::string back = read_until("*");
  EXPECT_NE(back.find("\x1b[?1049l"), std::string::npos) << back;
  type("\x1a");
  EXPECT_EQ(exit_status(), 255);
}

}  // namespace
}  // namespace qx_test
