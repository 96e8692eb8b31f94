// A disk that can lose power, for the test harness (as SQLite's crash-test VFS models
// one): the file layer tells it every write, truncation, flush and directory change, and
// it keeps what has not yet reached the platters. The host files always hold what the
// station wrote; the model keeps beside them, per file, the old bytes under every write
// not yet flushed, and every directory change (create, rename, mkdir, unlink) whose
// directory has not been flushed since. When the power fails (after N disk operations or
// at a machine time) it undoes on the host exactly what would be lost - a file's
// unflushed writes wholly, or from a point cut at a 512-byte sector, or with that sector
// torn (part new bytes, the rest as before: zeros past the old end); the directory changes
// not flushed - and ends the process at once, so what the files then hold is what the
// disk would hold, and the next start meets it. With the model on, nothing is flushed to
// the host's disk for real: the model alone decides what survives.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The exit status of a process whose machine lost power.
constexpr int kPowerCutExitStatus = 99;
constexpr int64_t kSectorBytes = 512;

class PowerCutDisk {
 public:
  // Power fails at the `cut_after`th disk operation (0: never by count).
  PowerCutDisk(uint64_t cut_after, uint32_t seed);
  ~PowerCutDisk();
  PowerCutDisk(const PowerCutDisk&) = delete;
  PowerCutDisk& operator=(const PowerCutDisk&) = delete;

  // Each is called before the host operation, with the host file open on `fd`.
  void before_write(int fd, const void* data, size_t bytes);  // at the handle's offset
  void before_truncate(int fd, int64_t size);
  void before_unlink(const std::string& path);
  void before_rename(const std::string& from, const std::string& to);
  // Called after the host operation succeeded.
  void created(const std::string& path);
  void made_directory(const std::string& path);
  void flushed_file(int fd);
  void flushed_directory(const std::string& dir);

  // The power fails now: what is not on the disk is lost and the process ends.
  [[noreturn]] void cut_power();

 private:
  // One unflushed write or truncation of a file, with what it replaced.
  struct Change {
    int64_t offset;       // a truncation: the new size
    std::string written;  // empty for a truncation
    std::string replaced;
    int64_t size_before;
    bool truncation;
  };
  struct PendingFile {
    int fd;  // a copy of the station's handle, so the file is reached by inode
    int64_t flushed_size;
    std::vector<Change> changes;
  };
  // An unflushed directory change.
  struct Entry {
    enum Kind { kCreate, kMkdir, kUnlink, kRename } kind;
    std::string path, from;         // kRename: `from` renamed to `path`
    int kept_fd;                    // kUnlink, kRename over a file: the file that was at `path`
    std::vector<std::string> dirs;  // the directories whose flush makes it durable
  };
  using Inode = std::pair<dev_t, ino_t>;

  // Counts a disk operation, cutting the power when it is the planned one.
  void count_operation();
  PendingFile& pending(int fd);
  void lose_unflushed_data(PendingFile& file);
  void undo(const Entry& entry);

  uint64_t cut_after_;
  uint64_t operations_ = 0;
  std::mt19937 random_;
  std::map<Inode, PendingFile> files_;
  std::vector<Entry> entries_;
};

// The directory that holds `path`, from the root.
std::string directory_of(const std::string& path);

}  // namespace platform
