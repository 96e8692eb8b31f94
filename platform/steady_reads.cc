// A poll's unchanged port reads passed in one go.
#include "platform/steady_reads.h"

#include "platform/machine.h"

namespace platform {

void pass_steady_reads(uint16_t port, MicroTime limit) { machine().pass_steady_reads(port, limit); }

}  // namespace platform
