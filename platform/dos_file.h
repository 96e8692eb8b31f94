// Files as the DOS file services give them, with DOS paths: '\' separates directories
// (so does '/'), and an existing file or directory is found whatever the letter case of
// its name, since DOS names are case-blind. Text mode reads CRLF as LF and ends the file
// at a Ctrl-Z byte; text written goes out as it is (host line ends).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A DOS path looked up on the host: its host path and what the look-up found there. A
// path converts to one by its look-up, so calls on one name in a row (a same-file check,
// then an open) can share one.
struct DosName {
  DosName(std::string_view dos_path);
  DosName(const std::string& dos_path) : DosName(std::string_view(dos_path)) {}
  DosName(const char* dos_path) : DosName(std::string_view(dos_path)) {}

  std::string path;         // the host path
  bool exists = true;       // a file or directory is there
  bool stat_known = false;  // `st` is the lstat of `path` made by the look-up
  struct stat st = {};
  int missing = 0;  // nothing there: the errno of the look-up's lstat of `path`, if it made one
};

// The host path of a DOS path.
std::string dos_host_path(std::string_view dos_path);

// True when two DOS paths name one file, however they are spelt (letter case, '\' or '/',
// relative or absolute, "." and ".." steps, links to it).
bool dos_same_file(const DosName& a, const DosName& b);

enum class FileMode {
  kRead,       // existing file, reading
  kCreate,     // created or truncated, writing
  kCreateNew,  // created, writing; fails (errno EEXIST) when the name exists, never truncates
  kAppend,     // created if missing, writing at the end
  kReadWrite,  // created if missing, reading and writing
  kReplace,    // writing a new file that takes the name's place only at commit()
};

class DosFile {
 public:
  // nullptr when the file cannot be opened (errno tells why).
  static std::unique_ptr<DosFile> open(DosName name, FileMode mode, bool text);
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // Next byte, or -1 at the end (text mode: CR before LF dropped, Ctrl-Z ends).
  int getc();
  size_t read(void* buffer, size_t bytes);
  // Bytes written; fewer than asked for on an error such as a full disk.
  size_t write(const void* buffer, size_t bytes);
  size_t write(std::string_view text) { return write(text.data(), text.size()); }
  bool seek(int64_t offset);
  int64_t size() const;
  // Cuts the file to `bytes` (DOS: seek there and write nothing).
  bool truncate(int64_t bytes);
  // Puts what was written on the disk (DOS: duplicate the handle and close the copy),
  // with the file's directory entry when this handle created the file. kReplace: the
  // new file then replaces the old one in one step (renamed over it, the directory put
  // on the disk), so the name always holds either the old file or the new one, whole;
  // without a commit the old file stays.
  bool commit();

  const std::string& host_path() const { return host_path_; }

 private:
  DosFile(int fd, bool text, std::string host_path);
  int raw_getc();
  static std::unique_ptr<unsigned char[]> take_read_buffer();
  static void give_back_read_buffer(std::unique_ptr<unsigned char[]> buffer);

  int fd_;
  bool text_;
  bool created_ = false;  // this handle created the file: its directory entry is new
  std::string new_path_;  // kReplace: the new file beside the name, until committed
  bool ended_ = false;    // text mode: a Ctrl-Z byte was met
  std::string host_path_;
  // The read buffer, made at the first read (a file only written to never needs one).
  static constexpr size_t kBufferBytes = 4096;
  std::unique_ptr<unsigned char[]> buf_;
  size_t buf_pos_ = 0, buf_len_ = 0;
};

// For a caller that would open a file only to read what it knows is not there (an empty
// file): the open's step of the machine clock without its host calls, so the run keeps its
// times. False, with nothing done, when injected open faults count the opens: the caller
// then opens the file.
bool dos_pass_over_open();

bool dos_remove(std::string_view dos_path);
// Makes the directory and puts its entry in its parent on the disk.
bool dos_make_directory(std::string_view dos_path);
bool dos_exists(std::string_view dos_path);

}  // namespace platform
