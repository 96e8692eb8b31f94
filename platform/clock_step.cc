// Clock step detection.
#include "platform/clock_step.h"

#include <cstdlib>

namespace platform {

std::optional<ClockStep> ClockStepDetector::sample(MicroTime monotonic, MicroTime real) {
  const MicroTime lead = real - monotonic;
  const MicroTime jump = lead - last_lead_;
  const MicroTime gap = monotonic - last_monotonic_;
  const bool first = !sampled_;
  sampled_ = true;
  last_monotonic_ = monotonic;
  last_lead_ = lead;
  // The allowance grows with the gap: after 7,200 s it is 2 s + 7.2 s = 9.2 s, so 3 s passes as
  // slewing.
  if (first ||
      std::llabs(jump) <= kClockStepThreshold + gap / kMicrosPerSecond * kClockSlewPerSecond)
    return std::nullopt;
  // Half a second is added away from zero before the truncating division: -2.6 s becomes -3.1 s,
  // then -3.
  const int64_t half = jump < 0 ? -kMicrosPerSecond / 2 : kMicrosPerSecond / 2;
  return ClockStep{real, (jump + half) / kMicrosPerSecond, jump};
}

}  // namespace platform
