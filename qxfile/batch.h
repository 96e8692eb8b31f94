// A run of one step over many files: the files are worked on several at once, one per
// core, while their results are reported in the files' order exactly as one after the
// other would report them: progress on a terminal (when standard error is one), each
// step's output, a message naming each file that fails while the run goes on, and the
// exit status that says whether any failed.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace qxfile {

// What a step gives back: text for standard output, its failure (empty on success) and a
// warning about a file that was still worked on.
struct StepResult {
  std::string output;
  std::string error;
  std::string warning;
};

class Batch {
 public:
  // Step output goes to `out`, with `separator` between the outputs of two steps; `errors`
  // gets the messages and the progress line, which shows only for more than one file and
  // when `progress` is set.
  Batch(size_t total, FILE* out, FILE* errors, bool progress, std::string separator = "");
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Runs `step(i)` for each of `paths`, at most `jobs` at once (steps must then not depend
  // on each other), and reports result i under paths[i]: a failure as "qxfile: path:
  // error", a warning as "qxfile: path: warning: text". `then(i)`, when given, runs on the
  // calling thread after result i is reported, in the paths' order (at most 2 * jobs steps
  // run ahead of it).
  void run_all(const std::vector<std::string>& paths,
               const std::function<StepResult(size_t index)>& step, unsigned jobs,
               const std::function<void(size_t index)>& then = {});
  // A failure found outside a step ("path: message").
  void fail(const std::string& path, const std::string& message);
  int failures() const { return failures_; }
  int exit_status() const { return failures_ ? 1 : 0; }

 private:
  void show_progress(const std::string& path);
  void report(const std::string& path, const StepResult& result);
  void clear_progress();
  size_t total_;
  size_t done_ = 0;
  FILE* out_;
  FILE* errors_;
  bool progress_;
  std::string separator_;
  bool progress_shown_ = false;
  bool output_shown_ = false;
  int failures_ = 0;
};

// True when the steps over `inputs` writing `outputs` cannot meet: no output is written
// twice or read as an input (then they may run at once).
bool steps_independent(const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs);

// True when standard error is a terminal, where progress lines are wanted.
bool errors_on_terminal();

// The cores to work on: all that the process may use.
unsigned all_cores();

}  // namespace qxfile
