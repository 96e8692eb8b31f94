// A run of one step over many files: progress on a terminal (when standard error is
// one), a message naming each file that fails while the run goes on, and the exit status
// that says whether any failed.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace qxfile {

// What a step gives back: text for standard output, and its failure (empty on success).
struct StepResult {
  std::string output;
  std::string error;
};

class Batch {
 public:
  // Step output goes to `out`; `errors` gets the messages and the progress line, which
  // shows only for more than one file and when `progress` is set.
  Batch(size_t total, FILE* out, FILE* errors, bool progress);
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Runs `step` for `path`; a failure is reported as "qxfile: path: error".
  void run(const std::string& path, const std::function<StepResult()>& step);
  // A failure found outside a step ("path: message").
  void fail(const std::string& path, const std::string& message);
  int failures() const { return failures_; }
  int exit_status() const { return failures_ ? 1 : 0; }

 private:
  void clear_progress();
  size_t total_;
  size_t done_ = 0;
  FILE* out_;
  FILE* errors_;
  bool progress_;
  bool progress_shown_ = false;
  int failures_ = 0;
};

// True when standard error is a terminal, where progress lines are wanted.
bool errors_on_terminal();

}  // namespace qxfile
