// DOS file services on host files: path translation, case-blind lookup, text mode.
#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace platform {

namespace {

bool exists(const std::string& path, struct stat* st_out = nullptr) {
  struct stat st;
  return lstat(path.c_str(), st_out ? st_out : &st) == 0;
}

// The directory of the last case-blind look that knew what `dir` was, kept open: a look
// into the same directory again, known by its device and inode (which the open descriptor
// keeps from going to another one), reads it from the start without a walk of its path.
struct LookedAtDirectory {
  std::mutex mutex;
  dev_t dev = 0;
  ino_t ino = 0;
  int fd = -1;
};

// A descriptor of `dir` to read from its start, and whether the caller closes it.
// `dir_st`: the lstat of `dir` just made, if any.
std::pair<int, bool> open_directory(const std::string& dir, const struct stat* dir_st,
                                    LookedAtDirectory& last) {
  if (dir_st && S_ISDIR(dir_st->st_mode) && last.fd >= 0 && last.dev == dir_st->st_dev &&
      last.ino == dir_st->st_ino && lseek(last.fd, 0, SEEK_SET) == 0)
    return {last.fd, false};
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || !dir_st || fstat(fd, &st) != 0) return {fd, true};
  if (last.fd >= 0) ::close(last.fd);
  last.dev = st.st_dev;
  last.ino = st.st_ino;
  last.fd = fd;
  return {fd, false};
}

// The entry of `dir` whose name equals `name` but for letter case; "" when there is none.
std::string entry_named(const std::string& dir, const std::string& name,
                        const struct stat* dir_st) {
  static LookedAtDirectory last;
  std::lock_guard lock(last.mutex);
  const auto [fd, owned] = open_directory(dir, dir_st, last);
  if (fd < 0) return "";
  std::string found;
  alignas(dirent64) char entries[4096];
  for (ssize_t got; found.empty() && (got = getdents64(fd, entries, sizeof entries)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(entries + at);
      if (strcasecmp(e->d_name, name.c_str()) == 0) {
        found = e->d_name;
        break;
      }
      at += e->d_reclen;
    }
  }
  if (owned) ::close(fd);
  return found;
}

void look_up(std::string_view dos_path, DosName& host) {
  // `path` is every part joined by '/'. The host path of the first k parts ends where the
  // separator after part k is (at `root`, the path's start, for none), and a NUL put there
  // for a moment makes it a C string.
  host.path = dos_path.empty() || (dos_path[0] != '\\' && dos_path[0] != '/') ? "" : "/";
  host.exists = true;
  std::string& path = host.path;
  const size_t root = path.size();
  path.reserve(dos_path.size() + 1);
  size_t parts = 0;
  for (size_t i = 0; i < dos_path.size();) {
    const size_t j = std::min(dos_path.find_first_of("\\/", i), dos_path.size());
    if (j > i) {
      if (parts++ > 0) path += '/';
      path.append(dos_path.substr(i, j - i));
    }
    i = j + 1;
  }
  struct stat run_st;     // of the longest run found as written
  int whole_missing = 0;  // the errno of the lstat of the whole path as written
  auto prefix_exists = [&](size_t end) {
    if (end == path.size()) {
      if (exists(path, &run_st)) return true;
      whole_missing = errno;
      return false;
    }
    const char kept = path[end];
    path[end] = '\0';
    const bool found = exists(path, &run_st);
    path[end] = kept;
    return found;
  };
  // The longest leading run of parts that exists as written is found as written, part by
  // part: only the parts after it need a case-blind look at their directory, and none
  // after a part that is missing.
  size_t found = parts, run_end = path.size();
  while (found > 0 && !prefix_exists(run_end))
    run_end = --found == 0 ? root : path.rfind('/', run_end - 1);
  if (found == parts) {
    host.stat_known = parts > 0;
    host.st = run_st;
    if (path.empty()) path = ".";
    return;
  }
  const std::string rest = path.substr(run_end);  // the parts after the run, '/' first
  path.resize(run_end);
  for (size_t n = found, at = found > 0 ? 1 : 0; n < parts; ++n) {
    const size_t next = std::min(rest.find('/', at), rest.size());
    const std::string_view part = std::string_view(rest).substr(at, next - at);
    at = next + 1;
    const std::string dir =
        path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    if (!path.empty() && path.back() != '/') path += '/';
    if (!host.exists || part == "." || part == "..") {
      path += part;
      if (host.exists) host.exists = exists(path);
      continue;
    }
    // The first part after the run is known to be missing as written.
    if (n > found) {
      path += part;
      if (exists(path)) continue;
      path.resize(path.size() - part.size());
    }
    const std::string entry =
        entry_named(dir, std::string(part), n == found && found > 0 ? &run_st : nullptr);
    host.exists = !entry.empty();
    path += host.exists ? std::string_view(entry) : part;
  }
  // Only the last part missing, and not found but as written: the path is the one whose
  // lstat failed (a stat fails there alike, a missing last name having no link to follow).
  if (!host.exists && found + 1 == parts) host.missing = whole_missing;
  if (path.empty()) path = ".";
}

// Puts the directory that holds `path` on the disk, so that a new name in it survives a
// power cut.
bool sync_directory_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  Machine& m = machine();
  if (m.power_cut_disk) {
    m.power_cut_disk->flushed_directory(dir);
    return true;
  }
  if (!m.flush_to_disk) return true;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// The real path of an existing `path` (or of the directory holding a new name); nullopt
// when there is none.
std::optional<std::string> real_path(const char* path) {
  // Into a buffer of the largest path there is (left to it, realpath makes one on the heap).
  char real[PATH_MAX];
  if (!realpath(path, real)) return std::nullopt;
  return std::string(real);
}

bool part_missing(int error) { return error == ENOENT || error == ENOTDIR; }

// Whether `host_path` is named from the root part by part, with no empty part, no step
// ("." or "..") and no NUL byte (which would end it for the host calls).
bool plain_from_root(const std::string& host_path) {
  if (!host_path.starts_with('/') || host_path.find('\0') != std::string::npos) return false;
  for (size_t at = 1; at <= host_path.size();) {
    const size_t end = std::min(host_path.find('/', at), host_path.size());
    const std::string_view part = std::string_view(host_path).substr(at, end - at);
    if (part.empty() || part == "." || part == "..") return false;
    at = end + 1;
  }
  return true;
}

// For a plain path from the root (plain_from_root) whose directory is missing: the real
// path of the longest leading run of its parts that is there, with the parts after it, as
// the standard library's weakly_canonical gives it, but found from the end, at one stat a
// part (the library looks at every part from the root, each with a walk from the root).
// nullopt when a stat fails for another reason than a missing part, or no part is there.
std::optional<std::string> real_path_from_existing_run(const std::string& host_path) {
  const size_t dir_end = host_path.find_last_of('/');
  for (size_t slash = dir_end == 0 ? 0 : host_path.rfind('/', dir_end - 1); slash > 0;
       slash = host_path.rfind('/', slash - 1)) {
    const std::string run = host_path.substr(0, slash);
    struct stat st;
    if (stat(run.c_str(), &st) != 0) {
      if (!part_missing(errno)) return std::nullopt;
      continue;
    }
    std::optional<std::string> full = real_path(run.c_str());
    if (full) *full += (full->ends_with('/') ? "" : "/") + host_path.substr(slash + 1);
    return full;
  }
  return std::nullopt;
}

// `host_path` from the root, links and "." and ".." steps resolved as far as it exists;
// `missing` is the errno of a stat of it (0: it exists). The usual case, an existing file
// or a new name in an existing directory named from the root, costs one host call.
std::string full_host_path(const std::string& host_path, int missing) {
  if (missing == 0) {
    if (std::optional<std::string> full = real_path(host_path.c_str())) return *full;
  } else if (const size_t slash = host_path.find_last_of('/');
             part_missing(missing) && host_path.starts_with('/') && slash + 1 < host_path.size()) {
    const std::string name = host_path.substr(slash + 1);
    if (name != "." && name != "..") {
      const std::string dir = slash == 0 ? "/" : host_path.substr(0, slash);
      if (std::optional<std::string> full = real_path(dir.c_str()))
        return *full + (full->ends_with('/') ? "" : "/") + name;
      if (part_missing(errno) && plain_from_root(host_path))
        if (std::optional<std::string> full = real_path_from_existing_run(host_path)) return *full;
    }
  }
  std::error_code error;
  std::filesystem::path full = std::filesystem::weakly_canonical(host_path, error);
  if (error) full = std::filesystem::absolute(host_path, error).lexically_normal();
  return error ? host_path : full.string();
}

// Read buffers of closed files, for the next ones: a file opened and read many times over
// (a log read back, a startup file) does not make a fresh one each time.
struct SpareBuffers {
  std::mutex mutex;
  std::vector<std::unique_ptr<unsigned char[]>> buffers;
};
constexpr size_t kSpareBuffers = 8;

SpareBuffers& spare_buffers() {
  static auto* spare = new SpareBuffers;  // never destroyed: files may close at exit
  return *spare;
}

// The new file of a kReplace handle: beside the name, until it takes the name's place.
constexpr const char* kNewFileSuffix = ".new";

// The errno of a stat of a resolved path (0: it is there), with the stat in `st`. The
// lstat made while resolving serves unless it found a link, which a stat follows; so does
// the errno of one that found nothing.
int stat_of(const DosName& host, struct stat* st) {
  if (host.stat_known && !S_ISLNK(host.st.st_mode)) {
    *st = host.st;
    return 0;
  }
  if (!host.exists && host.missing != 0) return host.missing;
  return stat(host.path.c_str(), st) == 0 ? 0 : errno;
}

// Whether a resolved path that is there is a link.
bool is_link(const DosName& host) {
  struct stat st;
  if (host.stat_known) return S_ISLNK(host.st.st_mode);
  return lstat(host.path.c_str(), &st) != 0 || S_ISLNK(st.st_mode);
}

// Where two resolved paths, each missing (its stat's errno) or there, name entries of one
// directory spelt the same: the same place exactly when the names are, case-blind. That
// holds while neither name is a step ("." or "..") and neither entry is a link, which
// would lead elsewhere; nullopt when it does not.
std::optional<bool> same_directory_names(const DosName& a, int missing_a, const DosName& b,
                                         int missing_b) {
  const size_t slash = a.path.find_last_of('/');
  if (slash != b.path.find_last_of('/') || a.path.compare(0, slash + 1, b.path, 0, slash + 1) != 0)
    return std::nullopt;
  const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  for (const auto& [host, missing] : {std::pair{&a, missing_a}, std::pair{&b, missing_b}}) {
    const std::string_view name = std::string_view(host->path).substr(name_at);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const bool plain = missing == 0 ? !is_link(*host) : missing == ENOENT || missing == ENOTDIR;
    if (!plain) return std::nullopt;
  }
  return strcasecmp(a.path.c_str() + name_at, b.path.c_str() + name_at) == 0;
}

}  // namespace

DosName::DosName(std::string_view dos_path) { look_up(dos_path, *this); }

std::string dos_host_path(std::string_view dos_path) { return DosName(dos_path).path; }

bool dos_same_file(const DosName& host_a, const DosName& host_b) {
  struct stat st_a, st_b;
  const int missing_a = stat_of(host_a, &st_a), missing_b = stat_of(host_b, &st_b);
  if (!missing_a && !missing_b) return st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
  // A name still to be made: where it would be, in DOS's case-blind terms.
  if (std::optional<bool> same = same_directory_names(host_a, missing_a, host_b, missing_b))
    return *same;
  const std::string full_a = full_host_path(host_a.path, missing_a);
  const std::string full_b = full_host_path(host_b.path, missing_b);
  return strcasecmp(full_a.c_str(), full_b.c_str()) == 0;
}

std::unique_ptr<unsigned char[]> DosFile::take_read_buffer() {
  SpareBuffers& spare = spare_buffers();
  std::lock_guard lock(spare.mutex);
  if (spare.buffers.empty()) return std::make_unique_for_overwrite<unsigned char[]>(kBufferBytes);
  std::unique_ptr<unsigned char[]> buffer = std::move(spare.buffers.back());
  spare.buffers.pop_back();
  return buffer;
}

void DosFile::give_back_read_buffer(std::unique_ptr<unsigned char[]> buffer) {
  SpareBuffers& spare = spare_buffers();
  std::lock_guard lock(spare.mutex);
  if (spare.buffers.size() < kSpareBuffers) spare.buffers.push_back(std::move(buffer));
}

DosFile::DosFile(int fd, bool text, std::string host_path)
    : fd_(fd), text_(text), host_path_(std::move(host_path)) {}

std::unique_ptr<DosFile> DosFile::open(DosName host, FileMode mode, bool text) {
  Machine& m = machine();
  m.tick();
  std::string& path = host.path;
  if (!m.file_faults.empty() && m.file_faults.fail(FileFaults::Operation::kOpen, path))
    return nullptr;
  const std::string new_path = mode == FileMode::kReplace ? path + kNewFileSuffix : "";
  const std::string& open_path = mode == FileMode::kReplace ? new_path : path;
  int flags = O_CLOEXEC;
  switch (mode) {
    // clang-format off
    case FileMode::kRead: flags |= O_RDONLY; break;
    case FileMode::kCreate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case FileMode::kCreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    case FileMode::kAppend: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case FileMode::kReadWrite: flags |= O_RDWR | O_CREAT; break;
    // clang-format on
    case FileMode::kReplace:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
  }
  const bool existed = mode == FileMode::kReplace ? exists(open_path) : host.exists;
  PowerCutDisk* disk = m.power_cut_disk.get();
  // The disk model sees a truncation of an existing file as the write it is.
  const bool truncates = disk && existed && (flags & O_TRUNC);
  if (truncates) flags &= ~O_TRUNC;
  int fd = ::open(open_path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  // A directory opens for reading only (for writing the host refuses it with EISDIR). A
  // plain file as resolving found it needs no second look.
  struct stat st;
  const bool plain_file = host.stat_known && S_ISREG(host.st.st_mode);
  if (mode == FileMode::kRead && !plain_file && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return nullptr;
  }
  if (disk && !existed && (flags & O_CREAT)) disk->created(open_path);
  if (truncates) {
    disk->before_truncate(fd, 0);
    if (ftruncate(fd, 0) != 0) {
      ::close(fd);
      return nullptr;
    }
  }
  std::unique_ptr<DosFile> file(new DosFile(fd, text, std::move(path)));
  file->created_ = mode == FileMode::kReplace || !existed;
  file->new_path_ = new_path;
  return file;
}

bool dos_pass_over_open() {
  Machine& m = machine();
  if (!m.file_faults.empty()) return false;
  m.tick();
  return true;
}

DosFile::~DosFile() {
  if (buf_) give_back_read_buffer(std::move(buf_));
  ::close(fd_);
  if (new_path_.empty()) return;
  // Never committed: the old file stays.
  if (PowerCutDisk* disk = machine().power_cut_disk.get()) disk->before_unlink(new_path_);
  ::unlink(new_path_.c_str());
}

int DosFile::raw_getc() {
  if (buf_pos_ == buf_len_) {
    if (!buf_) buf_ = take_read_buffer();
    ssize_t n;
    do {
      n = ::read(fd_, buf_.get(), kBufferBytes);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return -1;
    buf_len_ = static_cast<size_t>(n);
    buf_pos_ = 0;
  }
  return buf_[buf_pos_++];
}

int DosFile::getc() {
  if (ended_) return -1;
  int c = raw_getc();
  if (!text_) return c;
  if (c == 26) {
    ended_ = true;
    return -1;
  }
  if (c == '\r') {
    int next = raw_getc();
    if (next == '\n') return '\n';
    // raw_getc() has just moved buf_pos_ past this byte, so stepping back is valid even when the
    // CR ended one block and the byte began the next. "\r\r\n" thus reads as CR, then LF.
    if (next >= 0) --buf_pos_;  // not a line end: keep the CR, re-read the next byte
  }
  return c;
}

size_t DosFile::read(void* buffer, size_t bytes) {
  machine().tick();
  auto* out = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  while (got < bytes) {
    int c = text_ ? getc() : raw_getc();
    if (c < 0) break;
    out[got++] = static_cast<unsigned char>(c);
  }
  return got;
}

size_t DosFile::write(const void* buffer, size_t bytes) {
  Machine& m = machine();
  m.tick();
  const size_t allowed =
      m.file_faults.empty() ? bytes : m.file_faults.allowed_write(host_path_, bytes);
  const int fault_errno = errno;
  const auto* p = static_cast<const unsigned char*>(buffer);
  if (m.power_cut_disk && allowed > 0) m.power_cut_disk->before_write(fd_, p, allowed);
  size_t done = 0;
  while (done < allowed) {
    ssize_t n = ::write(fd_, p + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (done == allowed && allowed < bytes) errno = fault_errno;
  return done;
}

bool DosFile::seek(int64_t offset) {
  machine().tick();
  // raw_getc() reads up to 4096 bytes ahead, so the buffer belongs to the old position and must
  // go. Clearing ended_ lets text be read again after a Ctrl-Z.
  buf_pos_ = buf_len_ = 0;
  ended_ = false;
  return lseek(fd_, offset, SEEK_SET) == offset;
}

int64_t DosFile::size() const {
  struct stat st;
  return fstat(fd_, &st) == 0 ? st.st_size : 0;
}

bool DosFile::truncate(int64_t bytes) {
  Machine& m = machine();
  m.tick();
  if (m.power_cut_disk) m.power_cut_disk->before_truncate(fd_, bytes);
  return ftruncate(fd_, bytes) == 0;
}

bool DosFile::commit() {
  Machine& m = machine();
  m.tick();
  const bool faults = !m.file_faults.empty();
  if (faults && m.file_faults.fail(FileFaults::Operation::kCommit, host_path_)) return false;
  if (PowerCutDisk* disk = m.power_cut_disk.get()) {
    disk->flushed_file(fd_);
  } else if (m.flush_to_disk && fsync(fd_) != 0) {
    return false;
  }
  if (!new_path_.empty()) {
    if (faults && m.file_faults.fail(FileFaults::Operation::kRename, host_path_)) return false;
    if (m.power_cut_disk) m.power_cut_disk->before_rename(new_path_, host_path_);
    if (::rename(new_path_.c_str(), host_path_.c_str()) != 0) return false;
    new_path_.clear();
    created_ = true;  // the name now leads to a new file
  }
  if (created_) {
    if (!sync_directory_of(host_path_)) return false;
    created_ = false;
  }
  return true;
}

bool dos_remove(std::string_view dos_path) {
  Machine& m = machine();
  m.tick();
  const std::string path = dos_host_path(dos_path);
  if (m.power_cut_disk) m.power_cut_disk->before_unlink(path);
  return ::unlink(path.c_str()) == 0;
}

bool dos_make_directory(std::string_view dos_path) {
  Machine& m = machine();
  m.tick();
  const std::string path = dos_host_path(dos_path);
  if (::mkdir(path.c_str(), 0777) != 0) return false;
  if (m.power_cut_disk) m.power_cut_disk->made_directory(path);
  // A file put on the disk in the new directory must not vanish with it.
  return sync_directory_of(path);
}

bool dos_exists(std::string_view dos_path) { return DosName(dos_path).exists; }

}  // namespace platform
