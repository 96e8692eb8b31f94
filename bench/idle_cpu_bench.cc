// How much CPU an idle qx takes at its prompt: starts the program on a pseudo-terminal,
// leaves it waiting for a key for a few seconds, ends it with Ctrl-Z and reports its CPU
// time as a share of one core.
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  std::string program = argc > 1 ? argv[1] : "build/qx";
  double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
  int fd;
  pid_t pid = forkpty(&fd, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Drain the terminal while waiting so the program never blocks on output.
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  char buf[256];
  while (std::chrono::steady_clock::now() < end) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{0, 100000};
    if (select(fd + 1, &set, nullptr, nullptr, &tv) > 0 && read(fd, buf, sizeof buf) <= 0) break;
  }
  if (write(fd, "\x1a", 1) != 1) return 1;
  int status;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
               usage.ru_stime.tv_usec / 1e6;
  std::printf("idle qx at its prompt: %.3f s CPU in %.1f s = %.2f%% of one core\n", cpu, seconds,
              100.0 * cpu / seconds);
  return 0;
}
