// The command interpreter: a command runs to its end through COMSPEC (or /bin/sh) and its
// exit status comes back; an interpreter that cannot be started gives -1.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/dos.h"

namespace platform {
namespace {

class DosCommandTest : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("COMSPEC"); }
};

TEST_F(DosCommandTest, ReturnsTheCommandsExitStatus) {
  unsetenv("COMSPEC");
  EXPECT_EQ(dos_run_command("exit 0"), 0);
  EXPECT_EQ(dos_run_command("exit 3"), 3);
  EXPECT_EQ(dos_run_command("no-such-command-here 2>/dev/null"), 127);  // the shell's answer
}

TEST_F(DosCommandTest, UsesComspecAndGivesMinusOneWhenItCannotStart) {
  setenv("COMSPEC", "/bin/false", 1);
  EXPECT_EQ(dos_run_command("exit 0"), 1);
  setenv("COMSPEC", "/nonexistent/shell", 1);
  EXPECT_EQ(dos_run_command("exit 0"), -1);
}

}  // namespace
}  // namespace platform
