// The history of temperature samples of each camera: a ring of 278 timed samples of the
// five temperature channels, written by the housekeeping and drawn by the view screen.
// One write index and one count serve both rings.
#pragma once

#include <cstdint>

#include "station/date_time.h"

namespace station {

struct TemperatureSample {
  int16_t tei;
  int16_t tee;
  int16_t td;
  int16_t tcf;
  int16_t tfw;
  TimeRecord time;
};
static_assert(sizeof(TemperatureSample) == 14);

constexpr int kHistorySlots = 278;
constexpr int kHistoryMaxCount = 277;

extern TemperatureSample sample_history[2][kHistorySlots];
extern int16_t history_index;  // where the next sample goes; the newest is just before it
extern int16_t history_count;  // valid samples, at most kHistoryMaxCount

// Both rings zeroed (the index and count are left as they are).
void clear_sample_history();

}  // namespace station
