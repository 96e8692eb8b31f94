// Ticks for time axes of keograms and plots: round clock times (every 10 minutes up to
// every 12 hours, chosen so that a span gets a handful of them) labelled "HH:MM".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxfile {

struct TimeTick {
  int64_t at;  // hundredths of a second since 1970, as exposure_start gives
  std::string label;
};

// The ticks inside [first, last], at most about `most` of them.
std::vector<TimeTick> time_ticks(int64_t first, int64_t last, int most);

// "2026-03-15" of a time.
std::string date_of(int64_t hundredths);

}  // namespace qxfile
