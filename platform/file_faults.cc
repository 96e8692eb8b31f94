// File-write fault rules.
#include "platform/file_faults.h"

#include <fnmatch.h>

#include <cerrno>
#include <sstream>

namespace platform {

bool FileFaults::add(const std::string& text) {
  std::istringstream in(text);
  Rule rule;
  std::string kind, extra;
  long long nth = 0;
  if (!(in >> rule.pattern >> nth >> kind) || (in >> extra) || nth < 1) return false;
  if (kind == "eio") {
    rule.kind = Kind::kIoError;
  } else if (kind == "enospc") {
    rule.kind = Kind::kDiskFull;
  } else {
    return false;
  }
  rule.nth = static_cast<uint64_t>(nth);
  rules_.push_back(rule);
  return true;
}

bool FileFaults::fail_write(const std::string& host_path) {
  std::string name = host_path.substr(host_path.find_last_of('/') + 1);
  for (Rule& r : rules_) {
    if (fnmatch(r.pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    ++r.writes;
    bool fails = r.kind == Kind::kDiskFull ? r.writes >= r.nth : r.writes == r.nth;
    if (fails) {
      errno = r.kind == Kind::kDiskFull ? ENOSPC : EIO;
      return true;
    }
  }
  return false;
}

}  // namespace platform
