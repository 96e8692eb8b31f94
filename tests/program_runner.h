// Runs the real programs for end-to-end tests: through pipes (input given up front,
// output collected) or on a pseudo-terminal (typed keys, screen read back).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qx_test {

// Path of a built program ("qx", "qxb", ...).
std::string program_path(const std::string& name);

struct Environment {
  std::map<std::string, std::string> vars;  // set on top of a clean QX_* environment
  std::string cwd;                          // empty: the test's current directory
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs `program` with `args`, `input` on standard input (then closed), and waits for it
// (killing it after `timeout_s`).
RunResult run_piped(const std::string& program, const std::vector<std::string>& args,
                    const std::string& input, const Environment& env = {}, int timeout_s = 60);
// The same with the standard descriptors in `closed` (0, 1, 2) closed, as a shell's `<&-`
// or `>&-` starts a program.
RunResult run_piped_closing(const std::vector<int>& closed, const std::string& program,
                            const std::vector<std::string>& args, const std::string& input,
                            const Environment& env, int timeout_s = 60);

class PtySession {
 public:
  PtySession(const std::string& program, const std::vector<std::string>& args,
             const Environment& env = {});
  ~PtySession();
  void type(const std::string& keys);
  void send_signal(int signal_number);
  // Reads until `text` has appeared in the output at or after offset `from` (returns true)
  // or `timeout_s` passed.
  bool wait_for(const std::string& text, double timeout_s = 20, std::size_t from = 0);
  // Everything the program has written to the terminal so far.
  const std::string& screen() const { return output_; }
  // Waits for the program to end; its exit status, or -1 on timeout.
  int wait_exit(double timeout_s = 20);
  int pid() const { return pid_; }

 private:
  void pump(int timeout_ms);
  int fd_ = -1;
  int pid_ = -1;
  int status_ = -1;
  std::string output_;
};

}  // namespace qx_test
