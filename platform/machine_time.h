// The machine's times as station code reads them, without the rest of the machine:
// machine time for its bounded and measured waits (the PC's timer, which never steps),
// and the PC's date and time with the host clock's steps. Reading them is not a platform
// call of its own, so it does not move a virtual clock.
#pragma once

#include <vector>

#include "platform/clock.h"

namespace platform {

MicroTime machine_time();
// The date and time DOS reports, as of the latest platform call.
MicroTime wall_time();
// The host clock's steps so far, added up (0 on a virtual clock).
MicroTime clock_stepped();
// The steps of the host clock since the last call, oldest first.
std::vector<ClockStep> take_clock_steps();

}  // namespace platform
