// One station machine for every run of a fuzz target that meets the serial link's models:
// built at the first run and brought back to power-on at each next one, as powering a
// whole station machine on costs more than a short run of the link.
#pragma once

#include "fuzz/station_harness.h"

namespace sim {
struct StationMachine;
}

namespace qx_fuzz {

// Inside a body whose `run` has models_unmet set (so that the harness keeps the machine
// between runs, its clock set back and no event left over): the machine of `run` as
// power-on leaves it. The UARTs, the interrupt controller, the auxiliary boards (and
// through them the camera heads), the pulse port and the CPU's interrupt state come back
// to their power-on state, and the BIOS makes its set-up again; the wiring stays. It
// aborts on a machine with models it cannot bring back (camera boards, EMS, 16550A UARTs,
// a host serial device). The display stays as it is: the runs must leave it in text mode,
// as the station's shutdown does.
sim::StationMachine& power_on_kept_machine(const StationRun& run);

}  // namespace qx_fuzz
