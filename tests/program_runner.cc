// Pipe and pseudo-terminal runners for the programs.
#include "tests/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qx_test {

namespace {

using Clock = std::chrono::steady_clock;

// Runs in the forked child and never returns: it becomes the program or leaves by _exit, with 126
// when the directory can't be entered and 127 when execv fails.
void exec_child(const std::string& program, const std::vector<std::string>& args,
                const Environment& env) {
  if (!env.cwd.empty() && chdir(env.cwd.c_str()) != 0) _exit(126);
  // Cleared before env.vars is applied, so a setting in the tester's own shell can't leak into the
  // program, while a test can still set any of these names.
  for (const char* v : {"QX_LOG", "QX_IMAGE", "QX_SCRIPT", "QX_FILES", "QX_SIM", "QX_SCREEN",
                        "QX_STATUS", "COMSPEC"})
    unsetenv(v);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  for (const auto& [k, v] : env.vars) setenv(k.c_str(), v.c_str(), 1);
  std::vector<char*> argv;
  std::string path = program_path(program);
  argv.push_back(path.data());
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // An ignored signal stays ignored across execv, so the default is put back to let an interrupt
  // reach the program.
  signal(SIGINT, SIG_DFL);
  execv(path.c_str(), argv.data());
  _exit(127);
}

// A normal exit with 3 gives 3; death by SIGKILL (9) gives 137.
int decode(int ws) { return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws); }

}  // namespace

std::string program_path(const std::string& name) { return std::string(QX_BUILD_DIR) + "/" + name; }

RunResult run_piped(const std::string& program, const std::vector<std::string>& args,
                    const std::string& input, const Environment& env, int timeout_s) {
  return run_piped_closing({}, program, args, input, env, timeout_s);
}

RunResult run_piped_closing(const std::vector<int>& closed, const std::string& program,
                            const std::vector<std::string>& args, const std::string& input,
                            const Environment& env, int timeout_s) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must drop its copy of in[1] above all: while it held a write end, its own standard
    // input would never reach end of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    for (int fd : closed) close(fd);
    exec_child(program, args, env);
  }
  // With the parent's write ends closed, reads give end of file once the child's side has closed
  // its own.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  // A blocking write of long input could deadlock with a child that is itself blocked on a full
  // output pipe.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  RunResult r;
  auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    if (written < input.size()) {
      ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // A child that stopped reading gives EPIPE; the rest of the input is given up and its output
      // still collected.
      if (n < 0 && errno != EAGAIN) written = input.size();
    }
    if (written >= input.size() && in[1] >= 0) {
      close(in[1]);
      in[1] = -1;
    }
    // poll skips negative descriptors, so a finished stream drops out; the 20 ms limit brings the
    // loop back to pending input and the deadline.
    pollfd p[2] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}};
    poll(p, 2, 20);
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
      if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n <= 0) {
        (i == 0 ? out_open : err_open) = false;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
      }
    }
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = decode(ws);
  return r;
}

PtySession::PtySession(const std::string& program, const std::vector<std::string>& args,
                       const Environment& env) {
  winsize ws{24, 80, 0, 0};
  pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
  if (pid_ == 0) exec_child(program, args, env);
}

PtySession::~PtySession() {
  // Once wait_exit has reaped the child, its pid may belong to another process, so it is not
  // signalled.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
}

void PtySession::type(const std::string& keys) {
  ssize_t n = write(fd_, keys.data(), keys.size());
  (void)n;
}

void PtySession::send_signal(int signal_number) { kill(pid_, signal_number); }

void PtySession::pump(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buf[4096];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n > 0) output_.append(buf, static_cast<size_t>(n));
}

// Output already collected is searched before the deadline is looked at.
bool PtySession::wait_for(const std::string& text, double timeout_s, std::size_t from) {
  auto deadline = Clock::now() + std::chrono::duration<double>(timeout_s);
  while (output_.find(text, from) == std::string::npos) {
    if (Clock::now() > deadline) return false;
    pump(20);
  }
  return true;
}

// Pumping while waiting keeps a full terminal buffer from blocking the program. After a timeout
// status_ stays -1, so callers can poll with repeated short waits.
int PtySession::wait_exit(double timeout_s) {
  auto deadline = Clock::now() + std::chrono::duration<double>(timeout_s);
  while (Clock::now() < deadline) {
    pump(20);
    int ws = 0;
    if (waitpid(pid_, &ws, WNOHANG) == pid_) {
      status_ = decode(ws);
      // Output may still sit in the terminal after the exit; up to ten reads of 4096 bytes collect
      // it.
      for (int i = 0; i < 10; ++i) pump(10);
      return status_;
    }
  }
  return -1;
}

}  // namespace qx_test
