// Process figures from /proc.
#include "tests/process_figures.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace qx_test {

// Gathers both figures by reading /proc/PID, leaving each at its default of 0 when the process
// cannot be found.
ProcessFigures process_figures(int pid) {
  ProcessFigures figures;
  const std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream status(dir + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) figures.rss_kb = std::stol(line.substr(6));
  // With an error code, a missing directory ends the loop at once instead of throwing.
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(dir + "/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++figures.open_files;
  return figures;
}

}  // namespace qx_test
