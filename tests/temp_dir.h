// A scoped temporary directory for a test's files: a fresh directory under the host's
// temporary directory ($TMPDIR, else /tmp), removed with everything in it when the object
// goes. A directory that cannot be made stops the test with the path and the reason.
#pragma once

#include <sys/types.h>

#include <string>

namespace qx_test {

class TempDir {
 public:
  // Makes TMP/PREFIX-XXXXXX; throws std::runtime_error ("cannot make a temporary
  // directory TMP/PREFIX-XXXXXX: reason") when it cannot, which fails the test that
  // asked for it (in its fixture's constructor, SetUp or body) with that message.
  explicit TempDir(const std::string& prefix = "qx-test");
  // Removes the directory, in the process that made it only (a forked child leaves it).
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, without a trailing '/'.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  pid_t owner_;
};

}  // namespace qx_test
