// Host-time budget of a run: the watchdog thread.
#include "fuzz/run_budget.h"

#include "interp/interp_state.h"

namespace qx_fuzz {

namespace {
constexpr auto kBreakRepeat = std::chrono::milliseconds(1);
}

// thread_ is the last member declared, so the mutex, deadline and flags are initialised before
// watch() reads them.
RunBudget::RunBudget() : thread_([this] { watch(); }) {}

RunBudget::~RunBudget() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void RunBudget::arm(std::chrono::milliseconds span) {
  {
    std::lock_guard lock(mutex_);
    deadline_ = std::chrono::steady_clock::now() + span;
    spent_ = false;
  }
  wake_.notify_one();
}

void RunBudget::disarm() {
  std::lock_guard lock(mutex_);
  // The watchdog sets run_state only while it holds mutex_, so no break can follow once the
  // deadline is cleared here.
  deadline_.reset();
  spent_ = false;
}

void RunBudget::watch() {
  std::unique_lock lock(mutex_);
  // Every wake-up, even a spurious one, comes back through these tests, so the waits need no
  // predicate.
  while (!quit_) {
    if (!deadline_) {
      wake_.wait(lock);
    } else if (std::chrono::steady_clock::now() < *deadline_) {
      wake_.wait_until(lock, *deadline_);
    } else {
      spent_ = true;
      interp::run_state = interp::kBreak;
      wake_.wait_for(lock, kBreakRepeat);
    }
  }
}

}  // namespace qx_fuzz
