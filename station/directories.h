// The station's working directories, from the environment at start-up: each is empty
// or the variable's value followed by '\', so that a file name can simply be appended.
#pragma once

#include <string>

namespace station {

struct Directories {
  std::string log;     // QX_LOG: temperature log, command log and quick-look file
  std::string image;   // QX_IMAGE: image tree
  std::string script;  // QX_SCRIPT: xeq scripts
  std::string files;   // QX_FILES: startup file and daily data file
};

extern Directories directories;

// Reads QX_LOG, QX_IMAGE, QX_SCRIPT and QX_FILES, in this order.
void read_directories();

}  // namespace station
