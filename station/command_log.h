// The command log: a text file that receives every line read, every normal message,
// the status lines, the file-written lines and the start and end records, each
// flushed at once so that no line is lost however the program ends. Lines are whole:
// one that a full disk cuts short, or a kill leaves torn at the end, is cut off.
#pragma once

#include <string>

#include "platform/dos_file.h"

namespace station {

// Opens (appending, created if missing) the log at a DOS path; false when it cannot.
bool command_log_open(const platform::DosName& path);
bool command_log_is_open();
// Appends `text` as it is, then flushes; nothing when the log is closed.
void command_log_append(const char* text);
// Appends `text` and a line end.
void command_log_line(const char* text);
void command_log_close();
// The latest write to the open log failed.
bool command_log_failing();

}  // namespace station
