// A budget of host time for one run of station code. Once it is spent a watchdog thread
// keeps pressing the console interrupt (a break in run_state, every millisecond, as an
// operator holding Ctrl-C would), which ends every statement loop; spent() lets the
// harness end waits that do not look at run_state (sleep, say).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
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

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool quit_ = false;
  std::atomic<bool> spent_ = false;
  std::thread thread_;
};

}  // namespace qx_fuzz
