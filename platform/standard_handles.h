// The standard handles a program always finds open under DOS (input, output, error). A
// Linux process can be started without some of them (`qx >&-`, `qx <&-`); the first files
// the program opened would then take their numbers, and console text would land in them.
#pragma once

namespace platform {

// Opens every closed standard descriptor (0, 1, 2) on /dev/null: the console then reads
// nothing and writes into nothing. Call it first, before anything is opened.
void open_missing_standard_handles();

}  // namespace platform
