// One station machine for every run of a fuzz target that meets the serial link's models:
// built at the first run and brought back to power-on at each next one, as powering a
// whole station machine on costs more than a short run of the link.
#pragma once

#include "fuzz/station_harness.h"

namespace sim {
struct StationMachine;
}

namespace qx_fuzz {

// Inside a body whose `run` has models_unmet set: the harness keeps the machine between
// runs and brings back all but the serial link's models (clock, events, memory, CPU,
// BIOS, display adapter); this then brings back the UARTs, the interrupt controller, the
// auxiliary boards (and through them the camera heads) and the pulse port to their
// power-on state, and the BIOS makes its set-up of the interrupt controller again. The
// wiring stays. It aborts on a machine with models it cannot bring back (camera boards,
// 16550A UARTs, a host serial device).
sim::StationMachine& power_on_kept_machine(const StationRun& run);

}  // namespace qx_fuzz
