// Waiting for the current camera's controller while the station's housekeeping goes on
// (the idle routine runs at every pass): rd waits for the exposure to end, expose for the
// run command of an earlier exposure to be taken up. The wait is bounded by the exposures
// started, and Ctrl-C breaks it off.
#pragma once

#include "platform/clock.h"

namespace camera {

// How long a wait goes on beyond the time by which the exposures started should be over
// (clears, shutter delays and a DSP that runs late).
constexpr platform::MicroTime kExposureWaitMargin = 60 * platform::kMicrosPerSecond;

enum class ControllerWait { kDone, kBrokenOff, kTimedOut };

// Waits while `busy()` holds, blocking between polls; every poll reads at200_base anew, as
// the idle routine may switch cameras and back.
ControllerWait wait_for_controller(bool (*busy)());

}  // namespace camera
