// The port service behind a poll loop: on a simulated machine, the reads of a port that
// would find it as the last read did pass in one go, the clock moving as they would
// have moved it. On real time nothing passes.
#pragma once

#include <cstdint>

#include "platform/micro_time.h"

namespace platform {

// After a read of `port` that the poll did not accept: lets go by, up to machine time
// `limit`, the next reads one call apart that could not read otherwise.
void pass_steady_reads(uint16_t port, MicroTime limit);

}  // namespace platform
