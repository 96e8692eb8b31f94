// Exposure start stamps and the booked end of each camera's exposures.
#include "camera/exposure_start.h"

#include <algorithm>

#include "camera/at200.h"
#include "camera/cameras.h"
#include "platform/dos.h"
#include "platform/machine_time.h"
#include "platform/pc.h"

namespace camera {

namespace {

// Keeps the start stamp and the booked end of each camera's exposures. expose stamps the current
// camera first and calls exposure_handed_over after the run command. If the controller has not yet
// taken that command, the slot is marked as waiting, and a later idle pass stamps it again once
// the command is gone.
constexpr platform::MicroTime kMicrosPerMilli = 1000;

void stamp(MISC& misc) {
  platform::DosDate d = platform::dos_get_date();
  platform::DosTime t = platform::dos_get_time();
  misc.exp_date = station::DateRecord{d.day, d.month, d.year, d.day_of_week, misc.exp_date.pad};
  misc.exp_time = station::TimeRecord{t.hour, t.minute, t.second, t.hundredths};
}

// Reads the port of the given camera's own board, so both cameras can be checked whichever one is
// selected.
bool run_command_pending(int camera) {
  return platform::in8(static_cast<uint16_t>(kAt200Base[camera] + kCvr)) & kCvrPending;
}

}  // namespace

void stamp_exposure_start() { stamp(*current.misc); }

void exposure_handed_over() {
  CameraSlot& slot = camera_slots[current.number];
  // The conversion comes first so the product is formed in MicroTime: 65535 minutes is about
  // 3.9e12 microseconds, beyond 32 bits.
  const platform::MicroTime length =
      platform::MicroTime{current.exp->exposure} * current.misc->exp_scale * kMicrosPerMilli;
  // An exposure queued behind another is added to its end: two of 200 ms handed over together are
  // booked to end 400 ms from now.
  slot.exposure_end = std::max(platform::machine_time(), slot.exposure_end) + length;
  slot.exposure_waiting = host_command_pending();
}

void note_delayed_exposure_starts() {
  for (int n = 0; n < kCameraCount; ++n) {
    CameraSlot& slot = camera_slots[n];
    if (!slot.exposure_waiting || run_command_pending(n)) continue;
    // Cleared so that later passes leave this stamp alone.
    slot.exposure_waiting = false;
    stamp(slot.misc);
  }
}

}  // namespace camera
