// Working directories from the environment.
#include "station/directories.h"

#include "platform/dos.h"

namespace station {

// Path prefixes shared across the station, all empty until read_directories() fills them from the
// environment.
Directories directories;

namespace {
std::string directory_from(const char* variable) {
  auto value = platform::dos_getenv(variable);
  // C:\LOG becomes C:\LOG\, while an unset variable gives no prefix, not a lone backslash.
  return value ? *value + "\\" : std::string();
}
}  // namespace

void read_directories() {
  directories.log = directory_from("QX_LOG");
  directories.image = directory_from("QX_IMAGE");
  directories.script = directory_from("QX_SCRIPT");
  directories.files = directory_from("QX_FILES");
}

}  // namespace station
