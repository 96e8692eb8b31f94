// The station settings that the startup file sets for the run, with their start-up
// values, and the paths of the log files it names.
#pragma once

#include <cstdint>
#include <string>

namespace station {

// When the status file raises its alarms (startup keywords -alarm_board, -alarm_ccd,
// -alarm_disk, -alarm_images); a count of 0 turns that alarm off.
struct AlarmThresholds {
  int16_t board_exchanges = 3;  // a board that has not answered this many in a row
  int16_t ccd_degrees = -20;    // the CCD not below this ...
  int16_t ccd_minutes = 30;     // ... this long after start
  int16_t disk_mb = 100;        // free disk below this
  int16_t image_minutes = 10;   // no image filed for this long ...
  int16_t sun_degrees = -12;    // ... while the sun is below this
};

struct StationSettings {
  int16_t qlook[2] = {0, 0};        // write a quick-look line for camera 0 / 1
  bool display = false;             // qxb: script lines pass through the normal messages
  uint16_t sampling_interval = 15;  // seconds between sensor samples
  uint16_t status_interval = 120;   // seconds between status lines and log records
  int16_t stop[2] = {0, 0};         // error quieting while camera 0 / 1 is sampled
  std::string quick_look_path;      // log directory + "QLOOK.dd" once qlook is on
  AlarmThresholds alarms;
};

extern StationSettings settings;

// The start-up values.
void reset_station_settings();

}  // namespace station
