// The startup file: keywords and values that configure a run (logs, intervals, site
// texts, each camera's AFB port, filter names, lens, azimuth and operator, the AFB
// calibration, housekeeping error quieting). Any error in it is fatal.
#pragma once

#include <string>

namespace station {

// The station's orderly end (its shutdown), which the reader runs before it ends the
// program on an error; it may end the program itself.
using OrderlyEnd = void (*)();

// Reads the file at the DOS path `path`; on any error prints the reader's message, runs
// `orderly_end` and ends the program.
void read_startup_file(const std::string& path, OrderlyEnd orderly_end);

}  // namespace station
