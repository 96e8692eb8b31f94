// Steps of the host's real-time clock (an NTP correction after a boot with a stale
// clock, an operator setting the time): seen as a jump, between two samples, in the
// difference between the real-time clock and the monotonic one.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/micro_time.h"

namespace platform {

// A jump of the real-time clock's lead over the monotonic clock larger than this is a step;
// smaller ones are the host's own slewing and scheduling.
constexpr MicroTime kClockStepThreshold = 2 * kMicrosPerSecond;
// Besides, per second between two samples, what the kernel's slewing (at most 500 ppm)
// may move the real-time clock, twice over, so a long gap is no step.
constexpr MicroTime kClockSlewPerSecond = 1'000;

struct ClockStep {
  MicroTime at;     // the stepped clock just after the step
  int64_t seconds;  // forward (positive) or back, rounded to whole seconds
  MicroTime size;   // the same in microseconds
};

class ClockStepDetector {
 public:
  // One sample of both clocks; the step since the previous sample, if there was one.
  std::optional<ClockStep> sample(MicroTime monotonic, MicroTime real);

 private:
  bool sampled_ = false;
  MicroTime last_monotonic_ = 0;
  MicroTime last_lead_ = 0;  // real minus monotonic at the previous sample
};

}  // namespace platform
