// A poll's unchanged port reads passed in one go.
#include "platform/steady_reads.h"

#include "platform/machine.h"

namespace platform {

void pass_steady_reads(std::span<const uint16_t> ports, MicroTime limit) {
  machine().pass_steady_reads(ports, limit);
}

}  // namespace platform
