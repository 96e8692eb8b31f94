// Clock step notes.
#include "station/clock_steps.h"

#include <cinttypes>
#include <cstdio>

#include "platform/machine_time.h"
#include "station/command_log.h"
#include "station/status_file.h"

namespace station {

// Takes the clock steps waiting in the platform layer and passes each to the command log and the
// status file; with none waiting, nothing is written.
void note_clock_steps() {
  for (const platform::ClockStep& step : platform::take_clock_steps()) {
    const platform::CivilTime at = platform::to_civil(step.at);
    char line[80];
    // The plus flag signs both directions: an hour back reads "-3600 s".
    std::snprintf(line, sizeof line, "Clock stepped by %+" PRId64 " s at %02d:%02d:%02d",
                  step.seconds, at.hour, at.minute, at.second);
    command_log_line(line);
    note_clock_step(step);
  }
}

}  // namespace station
