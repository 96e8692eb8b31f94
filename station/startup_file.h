// The startup file: keywords and values that configure a run (logs, intervals, site
// texts, each camera's AFB port, filter names, lens, azimuth and operator, the AFB
// calibration, housekeeping error quieting). Any error in it is fatal.
#pragma once

#include <string>

namespace station {

// Reads the file at the DOS path `path`; on any error prints the reader's message and
// ends the program through shutdown.
void read_startup_file(const std::string& path);

}  // namespace station
