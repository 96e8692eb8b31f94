// The console on a terminal (raw mode, key translation, lone Esc, push-back) and on a
// pipe (the key-waiting test at the end of the input), and when its output goes out.
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/terminal.h"
#include "tests/station_fixture.h"

namespace platform {
namespace {

class TerminalConsoleTest : public qx_test::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    console().open(slave_, out_ = std::tmpfile(), stderr);
  }
  void TearDown() override {
    terminal_restore();
    close(master_);
    close(slave_);
    std::fclose(out_);
    StationTest::TearDown();
  }
  void type(const std::string& s) {
    ASSERT_EQ(write(master_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  std::vector<int> keys(size_t n) {
    std::vector<int> k;
    while (k.size() < n) k.push_back(console().read_key(false));
    return k;
  }
  int master_ = -1, slave_ = -1;
  FILE* out_ = nullptr;
};

TEST_F(TerminalConsoleTest, RawModeKeepsSignalsAndMakesCtrlZAKey) {
  EXPECT_TRUE(console().is_terminal());
  termios t{};
  tcgetattr(slave_, &t);
  EXPECT_FALSE(t.c_lflag & ICANON);
  EXPECT_FALSE(t.c_lflag & ECHO);
  EXPECT_TRUE(t.c_lflag & ISIG);
  EXPECT_EQ(t.c_cc[VSUSP], _POSIX_VDISABLE);
  type("\x1a");
  EXPECT_EQ(keys(1), std::vector<int>{kKeyCtrlZ});
  terminal_restore();
  tcgetattr(slave_, &t);
  EXPECT_TRUE(t.c_lflag & ICANON);
}

TEST_F(TerminalConsoleTest, ArrowsEraseAndEscArriveAsPcKeys) {
  termios t{};
  tcgetattr(slave_, &t);
  int erase = terminal_erase_byte();
  ASSERT_GT(erase, 0);
  std::string input =
      "\x1b[C\x1b[D\x1bOC" + std::string(1, static_cast<char>(erase)) + "a\x1b[A\x1b[3~";
  type(input);
  EXPECT_EQ(keys(12), (std::vector<int>{0, kScanRight, 0, kScanLeft, 0, kScanRight, kKeyBackspace,
                                        'a', 0, 0x48, 0, 0x53}));
  type("\x1b");  // nothing follows: a lone Esc
  EXPECT_EQ(keys(1), std::vector<int>{kKeyEsc});
  EXPECT_FALSE(console().key_waiting());
  console().push_back('q');
  EXPECT_TRUE(console().key_waiting());
  EXPECT_EQ(console().read_key(true), 'q');
}

// As DOS reports redirected input: no key is waiting once it has ended, while a read
// gives Ctrl-Z and input_ended() tells the end from a key not yet typed.
using PipeConsoleTest = qx_test::StationTest;

TEST_F(PipeConsoleTest, NoKeyIsWaitingAtTheEndOfTheInput) {
  type_keys("a");
  EXPECT_TRUE(console().key_waiting());
  EXPECT_FALSE(console().input_ended());
  EXPECT_EQ(console().read_key(false), 'a');
  EXPECT_FALSE(console().key_waiting());
  EXPECT_FALSE(console().input_ended());  // more may come
  close_input();
  EXPECT_FALSE(console().key_waiting());
  EXPECT_TRUE(console().input_ended());
  EXPECT_EQ(console().read_key(false), kKeyCtrlZ);
  console().push_back('q');  // a key pushed back is waiting even after the end
  EXPECT_TRUE(console().key_waiting());
  EXPECT_FALSE(console().input_ended());
}

// A key pushed back is read before the keys already waiting, whether none of them or some
// have been read; then they come in their order.
TEST_F(PipeConsoleTest, AKeyPushedBackComesBeforeTheKeysWaiting) {
  type_keys("abc");
  ASSERT_TRUE(console().key_waiting());
  console().push_back('x');
  EXPECT_EQ(console().read_key(false), 'x');
  EXPECT_EQ(console().read_key(false), 'a');
  console().push_back('y');
  console().push_back('z');
  std::string read;
  for (int i = 0; i < 4; ++i) read += static_cast<char>(console().read_key(false));
  EXPECT_EQ(read, "zybc");
  EXPECT_FALSE(console().key_waiting());
}

// Output waits in its buffer until a flush or an error message, which comes after the
// output before it; a flush with nothing waiting puts out nothing.
TEST_F(PipeConsoleTest, OutputGoesOutOnAFlushAndBeforeAnError) {
  int line[2];
  ASSERT_EQ(pipe2(line, O_NONBLOCK), 0);
  FILE* out = fdopen(line[1], "w");
  FILE* err = fdopen(dup(line[1]), "w");
  ASSERT_TRUE(out && err);
  console().open(-1, out, err);
  auto put_out = [&line] {
    char bytes[64];
    const ssize_t n = read(line[0], bytes, sizeof bytes);
    return n > 0 ? std::string(bytes, static_cast<size_t>(n)) : std::string();
  };
  con_printf("normal ");
  EXPECT_EQ(put_out(), "");
  con_eprintf("error\n");
  EXPECT_EQ(put_out(), "normal error\n");
  con_printf("more");
  con_flush();
  EXPECT_EQ(put_out(), "more");
  con_flush();
  EXPECT_EQ(put_out(), "");
  console().open(-1, stdout, stderr);
  std::fclose(out);
  std::fclose(err);
  close(line[0]);
}

}  // namespace
}  // namespace platform
