// Injected file failures, so that error paths are tried for real: for each rule, the
// Nth operation of one kind (write, open, commit to disk, rename into place) on files
// whose name matches a pattern fails, either once (an I/O error) or from then on (a
// full disk; "partial": the disk fills in the middle of the Nth write, which puts out
// half its bytes). Rules come from the QX_SIM keys "disk.fail.LABEL".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class FileFaults {
 public:
  enum class Kind { kIoError, kDiskFull, kPartial };
  enum class Operation { kWrite, kOpen, kCommit, kRename };
  struct Rule {
    std::string pattern;  // shell pattern on the file's base name, letter case ignored
    uint64_t nth;         // the first failing operation (1 = the first)
    Kind kind;
    Operation operation;
    uint64_t seen = 0;  // operations seen on matching files
  };

  // Parses "PATTERN N eio|enospc|partial [write|open|commit|rename]" (write when the
  // operation is left out; partial only for writes); false when malformed.
  bool add(const std::string& text);
  // Called for every write of `bytes`: how many of them go out. Fewer than `bytes` sets
  // errno (EIO or ENOSPC).
  size_t allowed_write(const std::string& host_path, size_t bytes);
  // Called for every other operation; true when this one must fail (errno set).
  bool fail(Operation operation, const std::string& host_path);
  bool empty() const { return rules_.empty(); }

 private:
  // The rule that fails this operation, if any (counting it on every matching rule).
  const Rule* failing_rule(Operation operation, const std::string& host_path);

  std::vector<Rule> rules_;
};

}  // namespace platform
