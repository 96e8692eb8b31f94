// The station settings that the startup file sets for the run, with their start-up
// values.
#pragma once

#include <cstdint>

namespace station {

struct StationSettings {
  bool display = false;            // qxb: script lines pass through the normal messages
};

extern StationSettings settings;

}  // namespace station
