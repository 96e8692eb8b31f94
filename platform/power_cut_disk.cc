// The disk under a power cut: unflushed writes and directory changes, undone when it fails.
#include "platform/power_cut_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace platform {

namespace {

// flushed_directory() matches directories by comparing text, so both sides must be spelt alike:
// absolute, without "." or "..", and with no slash at the end except for the root itself.
std::string full_path(const std::string& path) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error).lexically_normal();
  std::string text = error ? path : full.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

int64_t file_size(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? st.st_size : 0;
}

// Returns only the bytes actually read: fewer at the end of the file, none for a negative count or
// an error. Callers rely on this for offsets at or past the end.
std::string read_at(int fd, int64_t offset, int64_t bytes) {
  std::string data(static_cast<size_t>(std::max<int64_t>(bytes, 0)), '\0');
  const ssize_t got = data.empty() ? 0 : pread(fd, data.data(), data.size(), offset);
  data.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return data;
}

void write_at(int fd, int64_t offset, const std::string& data) {
  if (!data.empty() && pwrite(fd, data.data(), data.size(), offset) < 0) return;
}

void set_size(int fd, int64_t size) {
  if (ftruncate(fd, size) != 0) return;
}

// A file at `path` holding what the file open on `fd` holds.
void recreate(const std::string& path, int fd) {
  const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return;
  write_at(out, 0, read_at(fd, 0, file_size(fd)));
  ::close(out);
}

}  // namespace

std::string directory_of(const std::string& path) {
  return std::filesystem::path(full_path(path)).parent_path().string();
}

PowerCutDisk::PowerCutDisk(uint64_t cut_after, uint32_t seed)
    : cut_after_(cut_after), random_(seed) {}

// Only closes descriptors. Nothing is undone when the model ends normally, so the host files keep
// all that was written.
PowerCutDisk::~PowerCutDisk() {
  for (auto& [inode, file] : files_) ::close(file.fd);
  for (const Entry& entry : entries_)
    if (entry.kept_fd >= 0) ::close(entry.kept_fd);
}

// The first operation counts as 1. Where a caller places this call decides whether the operation
// at the cut is itself recorded.
void PowerCutDisk::count_operation() {
  if (cut_after_ != 0 && ++operations_ == cut_after_) cut_power();
}

// Keyed by inode, so writes through several handles of one file join one ordered list, and a
// rename does not lose it. The open descriptor also keeps the inode from being reused while
// changes are pending. Callers add a change at once, so no list stays empty.
PowerCutDisk::PendingFile& PowerCutDisk::pending(int fd) {
  struct stat st;
  fstat(fd, &st);
  auto [at, fresh] = files_.try_emplace(Inode{st.st_dev, st.st_ino});
  if (fresh) {
    // A descriptor of its own: one shared with an appending handle would append every
    // write (pwrite ignores the offset there).
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    at->second = PendingFile{::open(self.c_str(), O_RDWR | O_CLOEXEC), st.st_size, {}};
  }
  return at->second;
}

void PowerCutDisk::before_write(int fd, const void* data, size_t bytes) {
  // Counted before the change is recorded: if the power fails here, this write has not touched the
  // host file and there is nothing of it to undo.
  count_operation();
  const int64_t size = file_size(fd);
  // An appending handle writes at the end of the file whatever its own position says.
  const int64_t offset = (fcntl(fd, F_GETFL) & O_APPEND) ? size : lseek(fd, 0, SEEK_CUR);
  const auto length = static_cast<int64_t>(bytes);
  // The old bytes stop at the old end of the file. Writing 100 bytes at 950 into a file of 1000
  // keeps 50 old bytes; undoing it puts those back and cuts the file from 1050 to 1000.
  pending(fd).changes.push_back(Change{offset, std::string(static_cast<const char*>(data), bytes),
                                       read_at(fd, offset, std::min(length, size - offset)), size,
                                       false});
}

void PowerCutDisk::before_truncate(int fd, int64_t size) {
  count_operation();
  const int64_t before = file_size(fd);
  // Shrinking keeps the tail about to be cut off. Growing gives a negative count, so nothing is
  // kept and the old size alone is enough to undo it.
  pending(fd).changes.push_back(
      Change{size, std::string(), read_at(fd, size, before - size), before, true});
}

void PowerCutDisk::before_unlink(const std::string& path) {
  count_operation();
  // The open descriptor keeps the contents readable after the name is gone, so undo() can make the
  // file again.
  const int kept = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (kept >= 0) entries_.push_back(Entry{Entry::kUnlink, path, "", kept, {directory_of(path)}});
}

void PowerCutDisk::before_rename(const std::string& from, const std::string& to) {
  count_operation();
  std::vector<std::string> dirs{directory_of(to)};
  // A move between directories stays pending until both have been flushed.
  if (directory_of(from) != dirs[0]) dirs.push_back(directory_of(from));
  entries_.push_back(
      Entry{Entry::kRename, to, from, ::open(to.c_str(), O_RDONLY | O_CLOEXEC), std::move(dirs)});
}

void PowerCutDisk::created(const std::string& path) {
  // Recorded before it is counted, since the host change has already happened: a cut at this very
  // operation must undo it.
  entries_.push_back(Entry{Entry::kCreate, path, "", -1, {directory_of(path)}});
  count_operation();
}

void PowerCutDisk::made_directory(const std::string& path) {
  entries_.push_back(Entry{Entry::kMkdir, path, "", -1, {directory_of(path)}});
  count_operation();
}

void PowerCutDisk::flushed_file(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0) {
    // A flush through any handle settles the changes made through all of them. They are dropped
    // before the count, so a cut at this operation leaves them on the disk.
    if (auto at = files_.find(Inode{st.st_dev, st.st_ino}); at != files_.end()) {
      ::close(at->second.fd);
      files_.erase(at);
    }
  }
  count_operation();
}

void PowerCutDisk::flushed_directory(const std::string& dir) {
  const std::string full = full_path(dir);
  for (Entry& entry : entries_) std::erase(entry.dirs, full);
  std::erase_if(entries_, [](const Entry& entry) {
    if (!entry.dirs.empty()) return false;
    if (entry.kept_fd >= 0) ::close(entry.kept_fd);
    return true;
  });
  count_operation();
}

void PowerCutDisk::lose_unflushed_data(PendingFile& file) {
  // Newest first, because each change kept the bytes and the size that the ones before it had
  // left. This takes the file back to its last flushed state, from which the survivors are applied
  // again.
  for (auto change = file.changes.rbegin(); change != file.changes.rend(); ++change) {
    if (change->truncation) {
      set_size(file.fd, change->size_before);
      write_at(file.fd, change->offset, change->replaced);
    } else {
      write_at(file.fd, change->offset, change->replaced);
      set_size(file.fd, change->size_before);
    }
  }
  // What reached the disk: none, all, or the changes up to one that is cut at a sector
  // (and maybe torn in the sector after the cut).
  enum Outcome { kNone, kAll, kCut, kTorn };
  const auto outcome = static_cast<Outcome>(std::uniform_int_distribution<int>(0, 3)(random_));
  const size_t count = file.changes.size();
  // For a cut or torn outcome, `whole` is at most count - 1, so one change is left to cut. Of
  // three changes with `whole` 1, the first is applied, the second is cut and the third is lost.
  size_t whole = outcome == kAll ? count : 0;
  if (outcome == kCut || outcome == kTorn)
    whole = std::uniform_int_distribution<size_t>(0, count - 1)(random_);
  for (size_t i = 0; i < whole; ++i) {
    const Change& change = file.changes[i];
    if (change.truncation) {
      set_size(file.fd, change.offset);
    } else {
      write_at(file.fd, change.offset, change.written);
    }
  }
  if (whole == count || (outcome != kCut && outcome != kTorn)) return;
  const Change& change = file.changes[whole];
  if (change.truncation) return;  // a size changes whole or not at all
  const int64_t start = change.offset, end = start + static_cast<int64_t>(change.written.size());
  std::vector<int64_t> cuts{start};  // the sector boundaries inside the write
  // A write of 1000 bytes at 300 ends at 1300 and can be cut at 300, 512 or 1024. A cut at 512
  // keeps its first 212 bytes; one at 300 keeps none.
  for (int64_t b = (start / kSectorBytes + 1) * kSectorBytes; b < end; b += kSectorBytes)
    cuts.push_back(b);
  const int64_t cut = cuts[std::uniform_int_distribution<size_t>(0, cuts.size() - 1)(random_)];
  write_at(file.fd, start, change.written.substr(0, static_cast<size_t>(cut - start)));
  if (outcome != kTorn) return;
  // The sector after the cut: its first bytes new, the rest as before (zeros past the end).
  const int64_t sector_end = std::min(end, (cut / kSectorBytes + 1) * kSectorBytes);
  const int64_t torn = std::uniform_int_distribution<int64_t>(0, sector_end - cut - 1)(random_);
  const int64_t old_end = std::max(file_size(file.fd), change.size_before);
  // Growing the file first fills the gap with zeros. If that write of 1000 bytes at 300 began at
  // the end of the file and is cut at 512, the file grows to 1024, and what the torn part does not
  // cover stays zero.
  if (sector_end > old_end) set_size(file.fd, sector_end);
  write_at(file.fd, cut,
           change.written.substr(static_cast<size_t>(cut - start), static_cast<size_t>(torn)));
}

void PowerCutDisk::undo(const Entry& entry) {
  switch (entry.kind) {
    case Entry::kCreate:
      ::unlink(entry.path.c_str());
      break;
    case Entry::kMkdir: {
      std::error_code error;
      // The whole tree goes, even entries inside whose own directory was flushed, since the name
      // leading to them was not.
      std::filesystem::remove_all(entry.path, error);
      break;
    }
    case Entry::kUnlink:
      recreate(entry.path, entry.kept_fd);
      break;
    case Entry::kRename:
      // The file is moved back first, which frees the name for the one it had replaced.
      if (::rename(entry.path.c_str(), entry.from.c_str()) == 0 && entry.kept_fd >= 0)
        recreate(entry.path, entry.kept_fd);
      break;
  }
}

void PowerCutDisk::cut_power() {
  // File data goes first, so that a replaced or unlinked file is copied back from its kept
  // descriptor without its unflushed writes.
  for (auto& [inode, file] : files_) lose_unflushed_data(file);
  // Newest first: after creating a.tmp and renaming it to a, the rename has to be undone before
  // a.tmp is there to remove.
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) undo(*entry);
  // Ends without destructors, exit handlers or stdio flushing, any of which could still write to
  // the files just put back.
  _exit(kPowerCutExitStatus);
}

}  // namespace platform
