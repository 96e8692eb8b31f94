// Program end: closing steps newest first, cancelled steps skipped, and a harness hook
// that keeps the process alive.
#include "platform/program_exit.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"

namespace platform {
namespace {

struct Ended {
  int status;
};

[[noreturn]] void throw_ended(int status) { throw Ended{status}; }

class ProgramExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    replace_machine();  // no model of an earlier test keeps a closing step
    set_exit_hook(throw_ended);
  }
  void TearDown() override { set_exit_hook(nullptr); }

  // The status the program ended with.
  static int end_program(int status) {
    try {
      exit_program(status);
    } catch (const Ended& e) {
      return e.status;
    }
  }
};

TEST_F(ProgramExitTest, StepsRunNewestFirstThenTheHookGetsTheStatus) {
  std::string order;
  at_program_exit([&] { order += "a"; });
  int cancelled = at_program_exit([&] { order += "x"; });
  at_program_exit([&] { order += "b"; });
  cancel_program_exit(cancelled);

  EXPECT_EQ(end_program(255), 255);
  EXPECT_EQ(order, "ba");

  // The steps have run: a second end runs none of them again.
  EXPECT_EQ(end_program(1), 1);
  EXPECT_EQ(order, "ba");
}

TEST_F(ProgramExitTest, AStepThatEndsTheProgramLeavesTheOthersToRunOnce) {
  std::string order;
  at_program_exit([&] { order += "a"; });
  at_program_exit([&] {
    order += "b";
    exit_program(2);
  });
  at_program_exit([&] { order += "c"; });

  EXPECT_EQ(end_program(0), 2);
  EXPECT_EQ(order, "cba");
}

}  // namespace
}  // namespace platform
