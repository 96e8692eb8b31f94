// The housekeeping's work on the cameras: sampling each enabled camera's auxiliary board
// into its records and sample history, and writing the temperature-log records.
#pragma once

namespace station {

// One sampling pass over the enabled cameras.
void sample_sensors();

// Appends each enabled camera's MISC record (stamped with the time of writing) to the
// temperature log, commits it, and clears both cameras' temperature statistics.
void write_temperature_records();

}  // namespace station
