// The temperature log (a plain sequence of 228-byte MISC records, each stamped with its
// writing time) as a table for people or CSV for spreadsheets, and as a plot of both
// cameras' temperatures over time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "camera/camera_records.h"
#include "qxfile/picture.h"

namespace qxfile {

struct TemperatureLog {
  std::vector<camera::MISC> records;
  size_t trailing_bytes = 0;  // a last record cut short (the station died writing it)
};

TemperatureLog parse_temperature_log(std::span<const uint8_t> file);

// One header line, then one line per record.
std::string temperature_table(const TemperatureLog& log, bool csv);

// One panel per camera in the log, each channel's latest reading at each record over the
// log's time span. Records without a valid date are left out.
Picture temperature_plot(const TemperatureLog& log);

}  // namespace qxfile
