// The line reader: one line from the console or from a script file, with comments,
// DEL and backspace handling, the arrow keys that switch the display, the command log
// and the echo. While the console has no key waiting it runs the idle routine.
#pragma once

namespace platform {
class DosFile;
}

namespace interp {

constexpr int kLineLimit = 255;  // callers pass this with a buffer of kLineLimit + 1 bytes

// Reads one line from `script` (nullptr: the console) into `buffer`, at most `limit`
// characters. Returns the number taken (a count of `limit` means the line was too long
// and the buffer is not terminated), or -1 at the end of the script or on Ctrl-Z.
int read_line(platform::DosFile* script, char* buffer, int limit);

}  // namespace interp
