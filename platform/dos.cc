// DOS date, time, environment and command interpreter.
#include "platform/dos.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/terminal.h"

namespace platform {

DosDate dos_get_date() {
  Machine& m = machine();
  m.tick();
  CivilTime t = to_civil(m.clock.wall_now());
  return DosDate{static_cast<uint8_t>(t.day), static_cast<uint8_t>(t.month),
                 static_cast<uint16_t>(t.year), static_cast<uint8_t>(t.day_of_week)};
}

DosTime dos_get_time() {
  Machine& m = machine();
  m.tick();
  CivilTime t = to_civil(m.clock.wall_now());
  return DosTime{static_cast<uint8_t>(t.hour), static_cast<uint8_t>(t.minute),
                 static_cast<uint8_t>(t.second), static_cast<uint8_t>(t.hundredths)};
}

std::optional<std::string> dos_getenv(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

int dos_run_command(const std::string& command_line) {
  std::string shell = dos_getenv("COMSPEC").value_or("/bin/sh");
  con_flush();
  std::fflush(stderr);
  terminal_restore();
  // Spawned rather than forked: a fork copies the station's whole address space only for
  // the exec to drop it.
  int status = -1;
  const char* argv[] = {shell.c_str(), "-c", command_line.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, shell.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ) ==
      0) {
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  }
  terminal_resume();
  machine().clock.resync();  // the station waited for the command: no time was lost
  return status;
}

}  // namespace platform
