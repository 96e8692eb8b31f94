// The free and total space of drive C as the idle routine last measured it (once a
// minute), shown by the status line and the status file.
#pragma once

#include <cstdint>

namespace station {

// Megabytes (0 until the first minute turns).
struct DiskFigures {
  uint64_t free_mb = 0;
  uint64_t total_mb = 0;
};
const DiskFigures& disk_figures();

// Asks the free-space service of drive C.
void measure_disk();
// Program start: nothing measured.
void reset_disk_figures();

}  // namespace station
