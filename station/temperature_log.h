// The temperature log: a binary file of 228-byte MISC records appended at each status
// time, committed to disk after each batch so that the records survive a crash.
#pragma once

#include <cstddef>
#include <string>

namespace station {

// Turns the log on and opens it (appending, created if missing). A file that cannot be
// opened leaves the log on, and each write then fails.
void temperature_log_open(const std::string& path);
bool temperature_log_on();
// Appends one record; false when it was not written whole.
bool temperature_log_write(const void* record, size_t bytes);
// Puts what was written on the disk.
void temperature_log_commit();
void temperature_log_close();

}  // namespace station
