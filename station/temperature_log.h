// The temperature log: a binary file of 228-byte MISC records appended at each status
// time, committed to disk after each batch so that the records survive a crash. It only
// ever holds whole records: a record that a full disk cuts short, or a kill or a power
// cut leaves torn at the end, is cut off, so later records stay in step. A file that does
// not hold such records (another log named as this one) is only appended to.
#pragma once

#include <cstddef>
#include <string>

#include "platform/dos_file.h"

namespace station {

// Turns the log on and opens it (appending, created if missing). A file that cannot be
// opened leaves the log on, and each write then fails.
void temperature_log_open(const platform::DosName& path);
bool temperature_log_on();
constexpr size_t kTemperatureRecordBytes = 228;

// Appends one record of kTemperatureRecordBytes; false when it was not written whole.
bool temperature_log_write(const void* record);
// Puts what was written on the disk.
void temperature_log_commit();
void temperature_log_close();
// The log is on and its latest record did not go out whole.
bool temperature_log_failing();

}  // namespace station
