// Progress lines and failure messages of a run over files.
#include "qxfile/batch.h"

#include <unistd.h>

#include "qxfile/text.h"

namespace qxfile {

Batch::Batch(size_t total, FILE* out, FILE* errors, bool progress)
    : total_(total), out_(out), errors_(errors), progress_(progress && total > 1) {}

Batch::~Batch() { clear_progress(); }

void Batch::clear_progress() {
  if (!progress_shown_) return;
  std::fputs("\r\033[K", errors_);
  std::fflush(errors_);
  progress_shown_ = false;
}

void Batch::run(const std::string& path, const std::function<StepResult()>& step) {
  ++done_;
  if (progress_) {
    std::fprintf(errors_, "\r\033[K[%zu/%zu] %s", done_, total_,
                 std::string(base_name(path)).c_str());
    std::fflush(errors_);
    progress_shown_ = true;
  }
  StepResult result = step();
  if (!result.output.empty()) {
    clear_progress();
    std::fputs(result.output.c_str(), out_);
    std::fflush(out_);
  }
  if (!result.error.empty()) fail(path, result.error);
}

void Batch::fail(const std::string& path, const std::string& message) {
  clear_progress();
  std::fprintf(errors_, "qxfile: %s: %s\n", path.c_str(), message.c_str());
  std::fflush(errors_);
  ++failures_;
}

bool errors_on_terminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace qxfile
