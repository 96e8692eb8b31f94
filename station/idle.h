// The idle routine: the station's housekeeping, run whenever the interpreter waits
// (for a key, between script lines, in sleep and pause) and while rd waits for an
// exposure. It refreshes the shared date and time, starts a new day's counters at
// midnight, and while the temperature log is on samples the auxiliary boards and, at
// the status interval, prints the status line and appends the temperature records.
#pragma once

#include <cstdint>

namespace station {

void idle_tasks();

// Free and total megabytes of drive C as last measured (at the first call of idle_tasks,
// then once a minute; 0 before the first call).
struct DiskFigures {
  uint64_t free_mb = 0;
  uint64_t total_mb = 0;
};
const DiskFigures& disk_figures();

// Program start: schedule and disk figures back to 0.
void reset_idle_schedule();

}  // namespace station
