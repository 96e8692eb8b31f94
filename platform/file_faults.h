// Injected file-write failures, so that error paths are tried for real: for each rule,
// the Nth write to files whose name matches a pattern fails, either once (an I/O error)
// or from then on (a full disk). Rules come from the QX_SIM keys "disk.fail.LABEL".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class FileFaults {
 public:
  enum class Kind { kIoError, kDiskFull };
  struct Rule {
    std::string pattern;  // shell pattern on the file's base name, letter case ignored
    uint64_t nth;         // the first failing write (1 = the first write)
    Kind kind;
    uint64_t writes = 0;  // writes seen to matching files
  };

  // Parses "PATTERN N eio|enospc"; false when malformed.
  bool add(const std::string& text);
  // Called for every write; true when this one must fail (errno set to EIO or ENOSPC).
  bool fail_write(const std::string& host_path);
  bool empty() const { return rules_.empty(); }

 private:
  std::vector<Rule> rules_;
};

}  // namespace platform
