// Steps over files on worker threads, with their results reported in order.
#include "qxfile/batch.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "qxfile/ordered_pool.h"
#include "qxfile/text.h"

namespace qxfile {

Batch::Batch(size_t total, FILE* out, FILE* errors, bool progress, std::string separator)
    : total_(total),
      out_(out),
      errors_(errors),
      progress_(progress && total > 1),
      separator_(std::move(separator)) {}

// Removes a progress line still on the screen, so that later text does not run into it.
Batch::~Batch() { clear_progress(); }

void Batch::clear_progress() {
  if (!progress_shown_) return;
  // Returns to the start of the line and erases it to the end.
  std::fputs("\r\033[K", errors_);
  std::fflush(errors_);
  progress_shown_ = false;
}

void Batch::show_progress(const std::string& path) {
  // Counted even when progress is not shown.
  ++done_;
  if (!progress_) return;
  std::fprintf(errors_, "\r\033[K[%zu/%zu] %s", done_, total_,
               std::string(base_name(path)).c_str());
  std::fflush(errors_);
  progress_shown_ = true;
}

void Batch::report(const std::string& path, const StepResult& result) {
  if (!result.output.empty()) {
    clear_progress();
    // The separator goes before each output but the first, so steps without output leave no stray
    // separators: outputs "a", "", "b" give a, separator, b.
    if (output_shown_) std::fputs(separator_.c_str(), out_);
    std::fputs(result.output.c_str(), out_);
    std::fflush(out_);
    output_shown_ = true;
  }
  if (!result.warning.empty()) {
    clear_progress();
    std::fprintf(errors_, "qxfile: %s: warning: %s\n", path.c_str(), result.warning.c_str());
    std::fflush(errors_);
  }
  if (!result.error.empty()) fail(path, result.error);
}

void Batch::run_all(const std::vector<std::string>& paths,
                    const std::function<StepResult(size_t)>& step, unsigned jobs,
                    const std::function<void(size_t)>& then) {
  // Steps may finish in any order, but this callback takes results in path order, so the output
  // matches a run one after the other. `then` comes last, after the result has been reported.
  in_order<StepResult>(paths.size(), jobs, step, [&](size_t i, StepResult& result) {
    show_progress(paths[i]);
    report(paths[i], result);
    if (then) then(i);
  });
}

void Batch::fail(const std::string& path, const std::string& message) {
  clear_progress();
  std::fprintf(errors_, "qxfile: %s: %s\n", path.c_str(), message.c_str());
  std::fflush(errors_);
  ++failures_;
}

bool steps_independent(const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs) {
  // Paths are compared by their text, made absolute and with "." and ".." folded, so "a/../b" and
  // "b" count as the same file.
  auto normal = [](const std::string& path) {
    std::error_code ec;
    return std::filesystem::absolute(path, ec).lexically_normal().string();
  };
  std::set<std::string> written;
  for (const std::string& output : outputs)
    if (!written.insert(normal(output)).second) return false;
  // An input that is also its own step's output counts as a meeting too, so rewriting files in
  // place gives false.
  for (const std::string& input : inputs)
    if (written.count(normal(input))) return false;
  return true;
}

bool errors_on_terminal() { return isatty(STDERR_FILENO) == 1; }

unsigned all_cores() {
  cpu_set_t set;
  // The affinity mask respects limits such as taskset, which the machine's core count would
  // ignore. The fallback may report 0 when the count is unknown, hence the floor of one.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace qxfile
