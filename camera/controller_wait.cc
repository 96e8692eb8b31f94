// The bounded wait for the current camera's controller.
#include "camera/controller_wait.h"

#include <algorithm>

#include "camera/cameras.h"
#include "interp/interp_state.h"
#include "platform/console.h"
#include "platform/machine_time.h"
#include "station/idle.h"

namespace camera {

// Alternates polls of busy() with idle passes until the controller is free, the interpreter stops
// running or the deadline passes. The deadline is fixed on entry, from the later of now and the
// camera's booked exposure end. Between passes the console wait blocks instead of spinning.
ControllerWait wait_for_controller(bool (*busy)()) {
  const platform::MicroTime deadline =
      std::max(platform::machine_time(), camera_slots[current.number].exposure_end) +
      kExposureWaitMargin;
  while (busy()) {
    station::idle_tasks();
    // Polled again after the idle pass, so a controller that finished meanwhile counts as done
    // even if the deadline has also passed.
    if (!busy()) break;
    if (interp::run_state != interp::kRunning) return ControllerWait::kBrokenOff;
    if (platform::machine_time() >= deadline) return ControllerWait::kTimedOut;
    platform::console().wait_idle(platform::Wake::kTime);
  }
  return ControllerWait::kDone;
}

}  // namespace camera
