// Background processes, free ports and waiting for conditions.
#include "tests/background_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/station_fixture.h"

namespace qx_test {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

// The parent creates both files before forking, so out() and err() have something to read as soon
// as the constructor returns. A program that cannot be executed shows up later as exit status 127.
BackgroundProcess::BackgroundProcess(const std::string& name, const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::string& log_dir,
                                     const std::map<std::string, std::string>& env)
    : out_path_(log_dir + "/" + name + ".out"), err_path_(log_dir + "/" + name + ".err") {
  // Emptied before the start, so that nothing an earlier run of the same name wrote is
  // taken for this one's.
  const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = fork();
  if (pid_ == 0) {
    // Gives the child its own process group, which stop() needs to kill its descendants too.
    setpgid(0, 0);
    const int none = open("/dev/null", O_RDONLY);
    dup2(none, 0);
    // The copies made by dup2 lack the close-on-exec flag, so they outlive execvp while the
    // originals close.
    dup2(out, 1);
    dup2(err, 2);
    for (const char* v :
         {"QX_LOG", "QX_IMAGE", "QX_SCRIPT", "QX_FILES", "QX_SIM", "QX_SCREEN", "QX_STATUS"})
      unsetenv(v);
    // Comes after the unsetting, so `env` can give a QX_* variable back.
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Ignored signals stay ignored across exec, so the defaults are restored first.
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    execvp(program.c_str(), argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    _exit(127);
  }
  close(out);
  close(err);
}

BackgroundProcess::~BackgroundProcess() { stop(); }

std::string BackgroundProcess::out() const { return read_file(out_path_); }
std::string BackgroundProcess::err() const { return read_file(err_path_); }

// Also reaps the child. A status_ of 0 or more marks it as reaped, so it is not waited for twice;
// death by SIGTERM gives 128 + 15 = 143.
bool BackgroundProcess::running() {
  if (pid_ <= 0 || status_ >= 0) return false;
  int ws;
  if (waitpid(pid_, &ws, WNOHANG) == pid_) {
    status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    return false;
  }
  return true;
}

bool BackgroundProcess::wait_for_output(const std::function<bool(const std::string&)>& done,
                                        double timeout_s) {
  // Output is read again after the exit, as the program may have written its last lines since the
  // first read.
  return eventually([&] { return done(out() + err()) || (!running() && done(out() + err())); },
                    timeout_s);
}

int BackgroundProcess::stop(double grace_s) {
  if (!running()) return status_;
  kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::duration<double>(grace_s);
  while (running() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (running()) {
    // The group kill reaches descendants; the second covers a child not yet in its own group.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int ws;
    waitpid(pid_, &ws, 0);
    status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  }
  return status_;
}

int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = -1;
  // Port 0 asks the kernel to choose; getsockname reads the choice back.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

bool eventually(const std::function<bool()>& done, double timeout_s) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    // Tested before the deadline, so even a zero timeout gets one try.
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace qx_test
