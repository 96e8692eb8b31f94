// Runs the station's own code once per fuzz input, many times in one process: each run
// starts from the state a program start finds, a program end comes back as a return
// instead of leaving the process, a budget of host time bounds the run, and the station's
// files stay in a scratch directory.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "interp/program.h"

namespace sim {
struct StationMachine;
}

namespace qx_fuzz {

struct StationRun {
  interp::Program program = interp::Program::kQx;
  std::string clock_start = "2026-03-15 23:58:00";  // a run may see midnight go by
  std::string sim_settings;  // QX_SIM lines besides the clock and the live window
  // Files of the scratch directory, which is every station directory: the startup file
  // "QX_START.DAT", scripts.
  std::map<std::string, std::string> files;
  std::string keys;      // console input; its end reads as Ctrl-Z
  bool keys_end = true;  // false: after the keys the console waits for more, forever
};

enum class RunEnd {
  kReturned,      // the body returned; the harness then shut the station down
  kProgramEnded,  // the station ended the program (normally or fatally)
  kBudgetSpent,   // the host-time budget ran out; the harness then shut the station down
};

// Program-start state for `run` (scratch files, environment, console, station records),
// then `body` under the budget, then the station's shutdown unless the program ended, and
// the machine powered on again for the next run (or dropped, if it cannot be kept).
RunEnd run_guarded(const StationRun& run, const std::function<void()>& body);

// Inside a body: the simulated machine of `run.sim_settings` at power-on. The last run's
// machine, powered on again at that run's end, serves when its settings are the same (as
// building one costs more than many a short run); else a fresh one is built.
sim::StationMachine& build_machine(const StationRun& run);
// Inside a body: program start as the main routine makes it (machine, command table,
// start-up with the startup file of the scratch directory).
void start_station(const StationRun& run);

// The scratch directory (QX_FUZZ_SCRATCH, or a fresh one in memory), with a trailing '/';
// emptied before each run.
const std::string& scratch_dir();

// Inputs naming a parent directory ("..") could reach files outside the scratch directory;
// the targets skip them.
bool leaves_scratch(std::string_view input);

}  // namespace qx_fuzz
