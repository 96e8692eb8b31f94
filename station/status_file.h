// The station's status file, QX_STATUS.JSON in the log directory or the file QX_STATUS
// names: the status document (status_document.h), replaced whole through a new file that
// takes its name only once it is on disk, so a reader never sees a torn one. Written at
// each status interval, after each image file, when an alarm starts or ends, after a step
// of the host clock, and once more at the end of the run. A write that fails never stops
// the station: the command log gets one line when writes start failing and one when they
// work again, and nothing else changes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock_step.h"

namespace station {

// Start-up, after the startup file: names the file, installs the writer after each image
// file and starts the alarms afresh. Until then nothing is written.
void start_status_file();
// Each pass of the idle routine once it has read the time (`now`: seconds of the day):
// judges the alarms and writes the file when one started or ended, after a clock step,
// and at the status interval while the temperature log is off (while it is on, the
// idle routine writes it at each status time).
void status_file_pass(uint32_t now);
// Writes the file now (nothing before start_status_file).
void write_status_file();
// The end of the run: the last document says the station has stopped; no writes after.
void stop_status_file();

// For the layer that watches the host clock: it stepped, and the PC's date and time
// followed. Counted in the file, which is written at the next pass; the station's start,
// the alarms' times and the last images' filing times move onto the new clock.
void note_clock_step(const platform::ClockStep& step);

// The file's DOS path; empty before start_status_file.
const std::string& status_file_path();

}  // namespace station
