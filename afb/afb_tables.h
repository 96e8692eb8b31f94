// The station's tables about the auxiliary boards: the calibration entry of each board
// (tied to a camera through the board's AFB ID) and the filter names of each camera's
// wheel positions. The startup file fills them; every camera start-up clears them first.
#pragma once

#include <cstdint>

namespace afb {

// Conversion constants of one board. For each temperature channel `zero` is the value at
// raw reading 0 and `full` the value at raw reading 256, in the channel's whole units.
struct AfbCalibration {
  int16_t id;
  int16_t tei_full, tei_zero;
  int16_t tee_full, tee_zero;
  int16_t td_full, td_zero;
  int16_t spare_full, spare_zero;
  int16_t tcf_full, tcf_zero;
  int16_t tfw_full, tfw_zero;
  int16_t plus5_scale;
  int16_t plus15_scale;
  int16_t minus15_scale;
};
static_assert(sizeof(AfbCalibration) == 32);

constexpr int kAfbEntries = 2;
extern AfbCalibration afb_table[kAfbEntries];

constexpr int kFilterPositions = 5;
constexpr int kFilterNameSize = 6;  // five characters and a terminating zero
// Entry (camera c, position p) is filter_names[5 * c + p].
extern char filter_names[2 * kFilterPositions][kFilterNameSize];

// Both calibration entries zeroed and every filter name emptied.
void clear_afb_tables();

}  // namespace afb
