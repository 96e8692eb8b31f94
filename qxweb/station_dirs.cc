// Station directories and the checked path of a requested file.
#include "qxweb/station_dirs.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace qxweb {

namespace {

// Settles where the station's files lie and turns a requested relative path into a real one.
// station_dirs takes a place from its variable when that is set and not empty, else from a
// default; logs comes before status and screen, whose defaults are built on it. file_below checks
// the text of the path first and the resolved file afterwards, so links are followed before the
// place is judged.
std::string from_environment(const char* variable, const std::string& fallback) {
  const char* value = std::getenv(variable);
  return value && *value ? value : fallback;
}

std::string real_path(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : "";
}

}  // namespace

StationDirs station_dirs(const std::string& station) {
  const std::string base = station.empty() ? "." : station;
  auto below = [&](const char* name) { return station.empty() ? base : base + "/" + name; };
  StationDirs dirs;
  dirs.logs = from_environment("QX_LOG", below("logs"));
  dirs.images = from_environment("QX_IMAGE", below("images"));
  dirs.files = from_environment("QX_FILES", below("files"));
  dirs.status = from_environment("QX_STATUS", dirs.logs + "/QX_STATUS.JSON");
  dirs.screen = from_environment("QX_SCREEN", dirs.logs + "/QX_SCREEN.PNG");
  return dirs;
}

std::optional<std::string> file_below(const std::string& root, const std::string& relative,
                                      std::string* why) {
  if (relative.empty() || relative.front() == '/') {
    *why = "absolute or empty path";
    return std::nullopt;
  }
  if (relative.find('\0') != std::string::npos || relative.find('\\') != std::string::npos) {
    *why = "NUL or backslash in the path";
    return std::nullopt;
  }
  // The last part sets start to size + 1, which ends the loop. "a/../b" is refused at its second
  // part, while a name such as "a..b" passes.
  for (size_t start = 0; start <= relative.size();) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string_view part(relative.data() + start, end - start);
    if (part == ".." || part == ".") {
      *why = "'.' or '..' in the path";
      return std::nullopt;
    }
    start = end + 1;
  }
  const std::string top = real_path(root);
  const std::string file = real_path(root + "/" + relative);
  if (top.empty() || file.empty()) {
    *why = "no such file";
    return std::nullopt;
  }
  // The slash belongs to the comparison: without it, a root /x/logs would also accept /x/logs2/f.
  if (file.compare(0, top.size() + 1, top + "/") != 0) {
    *why = "leads out of the station's directory";
    return std::nullopt;
  }
  struct stat st;
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "not a file";
    return std::nullopt;
  }
  return file;
}

}  // namespace qxweb
