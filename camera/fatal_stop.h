// The end of the program on a hardware fault found at start-up: the display goes back
// to text mode, the message goes to the console with the plain console print, and the
// program ends with the given status.
#pragma once

namespace camera {

[[noreturn]] void fatal_stop(int status, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace camera
