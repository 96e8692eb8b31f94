// The one scale of every time in the machine: microseconds as the PC's clock counts them.
#pragma once

#include <cstdint>

namespace platform {

// Microseconds of local wall-clock time since 1970-01-01 00:00:00, as the PC's
// real-time clock would show it (no time zone arithmetic is ever needed on it).
using MicroTime = int64_t;

constexpr MicroTime kMicrosPerSecond = 1'000'000;

}  // namespace platform
