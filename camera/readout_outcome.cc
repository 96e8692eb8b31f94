// The latest readout of each camera.
#include "camera/readout_outcome.h"

#include <iterator>

#include "platform/machine_time.h"

namespace camera {

namespace {

// Indexed by the enum's value, so the order must match ReadoutOutcome: kStalled is 6 and picks
// "stalled".
constexpr const char* kOutcomeNames[] = {"none",    "image",    "broken_off", "never_finished",
                                         "no_data", "overflow", "stalled",    "page_not_mapped"};
// Stops the build when the number of names is not 7 + 1 = 8; two swapped names would still pass,
// and kPageNotMapped has to stay the last enumerator.
static_assert(std::size(kOutcomeNames) == static_cast<size_t>(ReadoutOutcome::kPageNotMapped) + 1);

LastReadout g_last[2];

}  // namespace

const char* outcome_name(ReadoutOutcome outcome) {
  return kOutcomeNames[static_cast<size_t>(outcome)];
}

bool readout_failed(ReadoutOutcome outcome) {
  return outcome != ReadoutOutcome::kNone && outcome != ReadoutOutcome::kImage &&
         outcome != ReadoutOutcome::kBrokenOff;
}

// The mask keeps the index inside the two entries, so 2 lands on camera 0; the reference shows
// later readouts too.
const LastReadout& last_readout(int camera) { return g_last[camera & 1]; }

void note_readout(int camera, ReadoutOutcome outcome) {
  // Outcome and time are replaced together, so an earlier readout's time never stays beside a new
  // outcome.
  g_last[camera & 1] = LastReadout{outcome, platform::wall_time()};
}

void reset_last_readouts() {
  for (LastReadout& last : g_last) last = LastReadout{};
}

}  // namespace camera
