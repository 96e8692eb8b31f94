// Storage of the temperature sample history.
#include "station/sample_history.h"

#include <cstring>

namespace station {

TemperatureSample sample_history[2][kHistorySlots];
int16_t history_index = 0;
int16_t history_count = 0;

void clear_sample_history() { std::memset(sample_history, 0, sizeof sample_history); }

}  // namespace station
