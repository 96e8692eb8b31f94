// The port service behind a poll loop: on a simulated machine, the reads of a port that
// would find it as the last read did pass in one go, the clock moving as they would
// have moved it. On real time nothing passes.
#pragma once

#include <cstdint>
#include <span>

#include "platform/micro_time.h"

namespace platform {

// After the reads of a poll round that the poll did not accept: lets go by the next
// rounds, each reading `ports` in turn one call apart, that could not read otherwise and
// whose reads all come before machine time `limit`.
void pass_steady_reads(std::span<const uint16_t> ports, MicroTime limit);
inline void pass_steady_reads(uint16_t port, MicroTime limit) {
  pass_steady_reads(std::span<const uint16_t>(&port, 1), limit);
}

}  // namespace platform
