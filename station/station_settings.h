// The station settings that the startup file sets for the run, with their start-up
// values, and the paths of the log files it names.
#pragma once

#include <cstdint>
#include <string>

namespace station {

struct StationSettings {
  int16_t qlook[2] = {0, 0};        // write a quick-look line for camera 0 / 1
  bool display = false;             // qxb: script lines pass through the normal messages
  uint16_t sampling_interval = 15;  // seconds between sensor samples
  uint16_t status_interval = 120;   // seconds between status lines and log records
  int16_t stop[2] = {0, 0};         // error quieting while camera 0 / 1 is sampled
  std::string quick_look_path;      // log directory + "QLOOK.dd" once qlook is on
};

extern StationSettings settings;

// The start-up values.
void reset_station_settings();

}  // namespace station
