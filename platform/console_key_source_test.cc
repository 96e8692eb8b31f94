// The console's extra key source (a window's keyboard) beside its input descriptor.
#include "platform/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace platform {
namespace {

// Runs a console on the read end of a pipe, with a temporary file taking its output, and feeds it
// keys both from a key-source callback and through the pipe. Each test takes the callback's keys
// first, then writes a byte to the pipe to show that the descriptor still delivers.
class ConsoleKeySourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(input_), 0);
    out_ = std::tmpfile();
    console_.open(input_[0], out_, out_);
  }
  void TearDown() override {
    close(input_[0]);
    close(input_[1]);
    std::fclose(out_);
  }
  Console console_;
  int input_[2] = {-1, -1};
  FILE* out_ = nullptr;
};

TEST_F(ConsoleKeySourceTest, KeysFromTheSourceAreReadLikeTypedKeys) {
  std::deque<int> window_keys = {kKeyExtended, kScanRight, 'a'};
  console_.set_key_source([&window_keys](std::deque<int>& keys) {
    keys.insert(keys.end(), window_keys.begin(), window_keys.end());
    window_keys.clear();
  });
  EXPECT_TRUE(console_.key_waiting());
  EXPECT_EQ(console_.read_key(false), kKeyExtended);
  EXPECT_EQ(console_.read_key(false), kScanRight);
  EXPECT_EQ(console_.read_key(true), 'a');
  EXPECT_FALSE(console_.key_waiting());
  ASSERT_EQ(write(input_[1], "b", 1), 1);
  EXPECT_EQ(console_.read_key(false), 'b');
}

TEST_F(ConsoleKeySourceTest, WaitingForAKeyKeepsAskingTheSource) {
  int asked = 0;
  console_.set_key_source([&asked](std::deque<int>& keys) {
    // The first two calls add nothing, so read_key() has to come back; the third adds '\r' and
    // ends the wait.
    if (++asked == 3) keys.push_back('\r');
  });
  EXPECT_EQ(console_.read_key(false), '\r');  // nothing ever comes on the descriptor
  EXPECT_EQ(asked, 3);
  console_.set_key_source({});
  ASSERT_EQ(write(input_[1], "c", 1), 1);
  EXPECT_EQ(console_.read_key(false), 'c');
}

}  // namespace
}  // namespace platform
