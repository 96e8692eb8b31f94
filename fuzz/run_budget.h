// A budget of host time for one run of station code. Once it is spent a watchdog thread
// keeps pressing the console interrupt (a break in run_state, every millisecond, as an
// operator holding Ctrl-C would), which ends every statement loop; spent() lets the
// harness end waits that do not look at run_state (sleep, say). Arming and disarming only
// set the deadline, with no call to the host: the watchdog looks at it a few times a
// budget, so a run may go on up to one look longer than its budget.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace qx_fuzz {

class RunBudget {
 public:
  RunBudget();
  ~RunBudget();
  RunBudget(const RunBudget&) = delete;
  RunBudget& operator=(const RunBudget&) = delete;

  void arm(std::chrono::milliseconds span);
  // After it returns the watchdog touches run_state no more, and spent() is false.
  void disarm();
  bool spent() const { return spent_; }

 private:
  void watch();

  std::mutex mutex_;  // held by the watchdog while it looks, and by disarm
  std::condition_variable quit_wake_;
  bool quit_ = false;
  // Steady-clock nanoseconds of the deadline; 0: none.
  std::atomic<int64_t> deadline_ns_ = 0;
  std::atomic<bool> spent_ = false;
  std::thread thread_;
};

}  // namespace qx_fuzz
