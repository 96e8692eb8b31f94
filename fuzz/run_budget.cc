// Host-time budget of a run: the watchdog thread.
#include "fuzz/run_budget.h"

#include "interp/interp_state.h"

namespace qx_fuzz {

namespace {

constexpr auto kLook = std::chrono::milliseconds(5);         // between looks at the deadline
constexpr auto kBreakRepeat = std::chrono::milliseconds(1);  // once spent

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// thread_ is the last member declared, so the mutex, deadline and flags are initialised before
// watch() reads them.
RunBudget::RunBudget() : thread_([this] { watch(); }) {}

RunBudget::~RunBudget() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  quit_wake_.notify_one();
  thread_.join();
}

void RunBudget::arm(std::chrono::milliseconds span) {
  spent_ = false;
  deadline_ns_ = steady_ns() + std::chrono::nanoseconds(span).count();
}

void RunBudget::disarm() {
  deadline_ns_ = 0;
  std::lock_guard lock(mutex_);  // waits for a look under way, which may break once more
  spent_ = false;
}

void RunBudget::watch() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    const int64_t deadline = deadline_ns_;
    if (deadline != 0 && steady_ns() >= deadline) {
      spent_ = true;
      interp::run_state = interp::kBreak;
      quit_wake_.wait_for(lock, kBreakRepeat);
    } else {
      quit_wake_.wait_for(lock, kLook);
    }
  }
}

}  // namespace qx_fuzz
