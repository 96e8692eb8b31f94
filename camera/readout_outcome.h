// How each camera's latest readout ended, for the station's status file: an image read,
// or why none was. Set by rd; nothing here changes what rd does.
#pragma once

#include <optional>

#include "platform/clock.h"

namespace camera {

enum class ReadoutOutcome {
  kNone,           // no readout since start
  kImage,          // an image read
  kBrokenOff,      // the wait for the exposure broken off (Ctrl-C)
  kNeverFinished,  // the controller never finished the exposure
  kNoData,         // no first word from the controller
  kOverflow,       // the FIFO overflowed
  kStalled,        // the controller stopped sending in the middle
  kPageNotMapped,  // an EMS page could not be mapped
};

// "none", "image", "broken_off", "never_finished", "no_data", "overflow", "stalled",
// "page_not_mapped".
const char* outcome_name(ReadoutOutcome outcome);
// A readout that should have given an image and did not (a broken-off wait is the
// operator's doing, not a failure).
bool readout_failed(ReadoutOutcome outcome);

struct LastReadout {
  ReadoutOutcome outcome = ReadoutOutcome::kNone;
  std::optional<platform::MicroTime> at;  // date and time it ended
};

// Per camera (0 and 1).
const LastReadout& last_readout(int camera);
void note_readout(int camera, ReadoutOutcome outcome);
// Program start: no readout yet.
void reset_last_readouts();

}  // namespace camera
