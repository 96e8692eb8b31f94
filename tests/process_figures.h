// Figures of a running process read from /proc: its resident memory and its open files.
#pragma once

namespace qx_test {

struct ProcessFigures {
  long rss_kb = 0;     // VmRSS; 0 when the process is gone
  int open_files = 0;  // entries of /proc/PID/fd
};

ProcessFigures process_figures(int pid);

}  // namespace qx_test
