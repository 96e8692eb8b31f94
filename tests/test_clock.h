// Stepping the machine clock in tests: the machine runs on, on its virtual clock, as it
// does while the station waits idle, jumping from one due event of the models to the next
// (at most platform::kIdleJump at a time).
#pragma once

#include <functional>

#include "platform/clock.h"

namespace qx_test {

// Runs the machine on for at least `span` of machine time.
void run_for(platform::MicroTime span);

// Runs the machine on until `done()` holds (tested before each jump) or `limit` of machine
// time has passed; returns done().
bool run_until(const std::function<bool()>& done, platform::MicroTime limit);

}  // namespace qx_test
