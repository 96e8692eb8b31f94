// Scoped temporary directories.
#include "tests/temp_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace qx_test {

namespace {

std::string temp_root() {
  const char* tmpdir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the path would begin at the root directory.
  return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

}  // namespace

TempDir::TempDir(const std::string& prefix) : owner_(getpid()) {
  const std::string tmpl = temp_root() + "/" + prefix + "-XXXXXX";
  path_ = tmpl;
  // mkdtemp fills in the X's of path_ in place, so tmpl still holds the pattern for the message.
  if (!mkdtemp(path_.data()))
    throw std::runtime_error("cannot make a temporary directory " + tmpl + ": " +
                             std::strerror(errno));
}

TempDir::~TempDir() {
  if (getpid() != owner_) return;
  std::error_code ignored;
  // With the error_code overload a failed removal does not throw out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qx_test
