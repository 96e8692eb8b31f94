// The free and total space of drive C as the idle routine last measured it (at its first
// call, then once a minute), shown by the status line and the status file.
#pragma once

#include <cstdint>

namespace station {

// Megabytes (0 before the first measurement).
struct DiskFigures {
  uint64_t free_mb = 0;
  uint64_t total_mb = 0;
};
const DiskFigures& disk_figures();
bool disk_figures_measured();

// Asks the free-space service of drive C.
void measure_disk();
// Program start: nothing measured.
void reset_disk_figures();

}  // namespace station
