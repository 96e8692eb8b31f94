// Where qxweb finds the station's files, and the one way a request names one of them: a
// path below one of the station's directories that stays inside it. Anything else (a
// "..", an absolute path, a NUL, a backslash, a symbolic link that leads out) is refused.
#pragma once

#include <optional>
#include <string>

namespace qxweb {

struct StationDirs {
  std::string logs;    // QX_LOG: logs, quick looks, the screen picture, the status file
  std::string images;  // QX_IMAGE: the image tree
  std::string files;   // QX_FILES: the startup file and the daily data file
  std::string status;  // the status file (QX_STATUS, else QX_STATUS.JSON in logs)
  std::string screen;  // the screen picture (QX_SCREEN, else QX_SCREEN.PNG in logs)
};

// From the station directory (its logs/, images/ and files/, as the demo and the service
// lay them out) with the QX_* variables taking precedence; `station` empty: the variables
// alone, the current directory for those unset.
StationDirs station_dirs(const std::string& station);

// The real path of `relative` below `root`, when it names an existing regular file inside
// root; none (with `why` set) otherwise.
std::optional<std::string> file_below(const std::string& root, const std::string& relative,
                                      std::string* why);

}  // namespace qxweb
