// Chunked input files; output files through temporary names, and standard output.
#include "qxfile/stream_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "qxfile/text.h"

namespace qxfile {

namespace {

// A hidden name beside `path`, unique in this process and among processes.
std::string temporary_name(const std::string& path) {
  // The atomic counter gives concurrent calls different numbers, and the process id keeps
  // processes apart: "out/a.png" in process 812 first becomes "out/.a.png.812-0.part".
  static std::atomic<unsigned> counter{0};
  std::filesystem::path p(path);
  std::string name =
      strprintf(".%s.%ld-%u.part", p.filename().c_str(), long(getpid()), counter.fetch_add(1));
  // Staying in the target's directory keeps the later rename within one file system, which rename
  // requires.
  return (p.parent_path() / name).string();
}

// Renames without replacing an existing file; where the file system cannot do that in one
// step, checks first.
bool rename_no_replace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  // These two errors mean the call or its flag is unsupported. Others, EEXIST among them, go back
  // with errno intact for commit to report.
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (access(to, F_OK) == 0) {
    // A successful access leaves no error behind, so errno is set by hand; commit picks its
    // message by EEXIST.
    errno = EEXIST;
    return false;
  }
  return std::rename(from, to) == 0;
}

}  // namespace

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

bool InputFile::open(const std::string& path, std::string* error) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) {
    *error = strprintf("cannot open: %s", std::strerror(errno));
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = strprintf("cannot read: %s", std::strerror(EISDIR));
    return false;
  }
  size_ = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

std::span<const uint8_t> InputFile::next(std::string* error) {
  if (!buffer_) buffer_.reset(new uint8_t[kChunk]);
  return {buffer_.get(), next_into({buffer_.get(), kChunk}, error)};
}

size_t InputFile::next_into(std::span<uint8_t> bytes, std::string* error) {
  for (;;) {
    ssize_t n = read(fd_, bytes.data(), std::min(bytes.size(), kChunk));
    if (n >= 0) return size_t(n);
    if (errno == EINTR) continue;
    *error = strprintf("cannot read: %s", std::strerror(errno));
    return 0;
  }
}

size_t InputFile::read_at(uint64_t offset, std::span<uint8_t> bytes, std::string* error) const {
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = pread(fd_, bytes.data() + got, bytes.size() - got, off_t(offset + got));
    if (n == 0) break;
    if (n > 0) {
      got += size_t(n);
    } else if (errno != EINTR) {
      *error = strprintf("cannot read: %s", std::strerror(errno));
      return 0;
    }
  }
  return got;
}

std::string already_exists_message(const std::string& path) {
  return path + " already exists; not replaced (--force replaces it)";
}

OutputFile::~OutputFile() {
  if (fd_ < 0 || fd_ == STDOUT_FILENO) return;
  close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool OutputFile::open(const std::string& path, std::string* error) {
  path_ = path;
  if (path == "-") {
    fd_ = STDOUT_FILENO;
    return true;
  }
  // A file without a name takes one step in the directory, where a temporary name takes
  // two (create, rename): files written side by side wait less on their directory.
  static const bool linkable = access("/proc/self/fd", X_OK) == 0;
  std::string dir = std::filesystem::path(path).parent_path().string();
  if (linkable) {
    fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed_ = fd_ >= 0;
    if (unnamed_) return true;
  }
  temporary_ = temporary_name(path);
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ >= 0) return true;
  *error = strprintf("cannot create %s: %s", path.c_str(), std::strerror(errno));
  temporary_.clear();
  return false;
}

bool OutputFile::write(std::span<const uint8_t> bytes, std::string* error) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, since retrying could loop forever; it sets no
    // errno, hence the fixed text.
    if (n <= 0) {
      *error = strprintf("cannot write %s: %s", path_.c_str(),
                         n < 0 ? std::strerror(errno) : "nothing written");
      return false;
    }
    bytes = bytes.subspan(size_t(n));
  }
  return true;
}

bool OutputFile::commit(bool replace, std::string* error) {
  if (fd_ == STDOUT_FILENO) return true;
  bool done = unnamed_ ? commit_unnamed(replace, error) : commit_temporary(replace, error);
  fd_ = -1;
  temporary_.clear();
  return done;
}

bool OutputFile::commit_temporary(bool replace, std::string* error) {
  if (close(fd_) != 0) {
    *error = strprintf("cannot write %s: %s", path_.c_str(), std::strerror(errno));
  } else if (replace ? std::rename(temporary_.c_str(), path_.c_str()) == 0
                     : rename_no_replace(temporary_.c_str(), path_.c_str())) {
    return true;
  } else {
    *error = errno == EEXIST && !replace
                 ? already_exists_message(path_)
                 : strprintf("cannot write %s: %s", path_.c_str(), std::strerror(errno));
  }
  unlink(temporary_.c_str());
  return false;
}

bool OutputFile::commit_unnamed(bool replace, std::string* error) {
  // The file gets its name through its descriptor's entry in /proc, which any process may
  // link (a link from the descriptor itself needs a privilege); where it is to replace a
  // file, a temporary name first, as the descriptor must be closed before the file counts.
  std::string self = strprintf("/proc/self/fd/%d", fd_);
  std::string name = replace ? temporary_name(path_) : path_;
  bool named = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  int failure = named ? 0 : errno;  // EEXIST where a file has the name
  if (close(fd_) != 0 && named) {
    failure = errno;
    unlink(name.c_str());
    named = false;
  }
  if (named && replace && std::rename(name.c_str(), path_.c_str()) != 0) {
    failure = errno;
    unlink(name.c_str());
    named = false;
  }
  if (named) return true;
  *error = failure == EEXIST && !replace
               ? already_exists_message(path_)
               : strprintf("cannot write %s: %s", path_.c_str(), std::strerror(failure));
  return false;
}

}  // namespace qxfile
