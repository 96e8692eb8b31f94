// Machine time read from the process's machine.
#include "platform/machine_time.h"

#include "platform/machine.h"

namespace platform {

MicroTime machine_time() { return machine().clock.now(); }

}  // namespace platform
