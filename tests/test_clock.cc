// Stepping the machine clock in tests.
#include "tests/test_clock.h"

#include "platform/machine.h"

namespace qx_test {

void run_for(platform::MicroTime span) {
  // The condition never holds, so only the time limit ends the run.
  run_until([] { return false; }, span);
}

bool run_until(const std::function<bool()>& done, platform::MicroTime limit) {
  platform::Machine& m = platform::machine();
  const platform::MicroTime end = m.clock.now() + limit;
  while (!done() && m.clock.now() < end) m.idle_jump();
  // Asked afresh, since the jump that reached the limit may also have made it true.
  return done();
}

}  // namespace qx_test
