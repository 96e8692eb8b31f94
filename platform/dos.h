// MS-DOS services the station uses besides files and the console: date and time (from
// the machine clock), the environment, and the command interpreter (COMSPEC when set,
// else /bin/sh, given the text as one command line).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// As the DOS get-date service returns it.
struct DosDate {
  uint8_t day;
  uint8_t month;
  uint16_t year;
  uint8_t day_of_week;  // 0 = Sunday
};

// As the DOS get-time service returns it.
struct DosTime {
  uint8_t hour, minute, second, hundredths;
};

DosDate dos_get_date();
DosTime dos_get_time();

// Value of an environment variable, or nullopt when it is not set.
std::optional<std::string> dos_getenv(const char* name);

// Runs `command_line` through the command interpreter and waits for it. The console
// is put back in its normal mode meanwhile. Returns the interpreter's exit status,
// or -1 when it could not be started.
int dos_run_command(const std::string& command_line);

}  // namespace platform
