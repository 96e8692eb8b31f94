// The machine time as station code reads it for its bounded waits (the PC's timer): the one
// machine clock, without the rest of the machine. Reading it is not a platform call of its
// own, so it does not move a virtual clock.
#pragma once

#include "platform/clock.h"

namespace platform {

MicroTime machine_time();

}  // namespace platform
