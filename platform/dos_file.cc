// DOS file services on host files: path translation, case-blind lookup, text mode.
#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/machine.h"

namespace platform {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` but for letter case, or `name` itself.
std::string match_case(const std::string& dir, const std::string& name) {
  std::string probe = dir.empty() ? name : dir + "/" + name;
  if (name == "." || name == ".." || exists(probe)) return name;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

std::string dos_host_path(std::string_view dos_path) {
  std::string result;
  bool absolute = !dos_path.empty() && (dos_path[0] == '\\' || dos_path[0] == '/');
  if (absolute) result = "/";
  size_t i = 0;
  while (i < dos_path.size()) {
    size_t j = dos_path.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = dos_path.size();
    std::string part(dos_path.substr(i, j - i));
    if (!part.empty()) {
      std::string dir = result == "/" ? "/" : result;
      if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
      std::string name = match_case(dir.empty() ? "" : dir, part);
      if (!result.empty() && result.back() != '/') result += '/';
      result += name;
    }
    i = j + 1;
  }
  if (result.empty()) result = ".";
  return result;
}

DosFile::DosFile(int fd, bool text, std::string host_path)
    : fd_(fd), text_(text), host_path_(std::move(host_path)) {}

std::unique_ptr<DosFile> DosFile::open(std::string_view dos_path, FileMode mode, bool text) {
  machine().tick();
  std::string path = dos_host_path(dos_path);
  int flags = O_CLOEXEC;
  switch (mode) {
    case FileMode::kRead: flags |= O_RDONLY; break;
    case FileMode::kCreate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case FileMode::kCreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    case FileMode::kAppend: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case FileMode::kReadWrite: flags |= O_RDWR | O_CREAT; break;
  }
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return nullptr;
  }
  return std::unique_ptr<DosFile>(new DosFile(fd, text, std::move(path)));
}

DosFile::~DosFile() { ::close(fd_); }

int DosFile::raw_getc() {
  if (buf_pos_ == buf_len_) {
    ssize_t n;
    do {
      n = ::read(fd_, buf_, sizeof buf_);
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
  if (!m.file_faults.empty() && m.file_faults.fail_write(host_path_)) return 0;
  const auto* p = static_cast<const unsigned char*>(buffer);
  size_t done = 0;
  while (done < bytes) {
    ssize_t n = ::write(fd_, p + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool DosFile::seek(int64_t offset) {
  machine().tick();
  buf_pos_ = buf_len_ = 0;
  ended_ = false;
  return lseek(fd_, offset, SEEK_SET) == offset;
}

int64_t DosFile::size() const {
  struct stat st;
  return fstat(fd_, &st) == 0 ? st.st_size : 0;
}

bool DosFile::commit() {
  machine().tick();
  return fsync(fd_) == 0;
}

bool dos_remove(std::string_view dos_path) {
  machine().tick();
  return ::unlink(dos_host_path(dos_path).c_str()) == 0;
}

bool dos_make_directory(std::string_view dos_path) {
  machine().tick();
  return ::mkdir(dos_host_path(dos_path).c_str(), 0777) == 0;
}

bool dos_exists(std::string_view dos_path) { return exists(dos_host_path(dos_path)); }

}  // namespace platform
