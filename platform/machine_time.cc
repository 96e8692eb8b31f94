// Machine time and the PC's date and time, read from the process's machine.
#include "platform/machine_time.h"

#include "platform/machine.h"

namespace platform {

MicroTime machine_time() { return machine().clock.now(); }

MicroTime wall_time() { return machine().clock.wall_now(); }

MicroTime clock_stepped() { return machine().clock.stepped(); }

std::vector<ClockStep> take_clock_steps() { return machine().clock.take_steps(); }

}  // namespace platform
