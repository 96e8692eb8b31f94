// The idle routine: the station's housekeeping, run whenever the interpreter waits
// (for a key, between script lines, in sleep and pause) and while rd waits for an
// exposure. It notes the host clock's steps, refreshes the shared date and time, starts a
// new day's counters at midnight, and while the temperature log is on samples the auxiliary
// boards and, at the status interval, prints the status line and appends the temperature
// records.
#pragma once

#include "station/disk_figures.h"

namespace station {

void idle_tasks();

// Program start: schedule and disk figures back to 0.
void reset_idle_schedule();

}  // namespace station
