// Files streamed through fixed buffers: an input read chunk by chunk, and an output
// written as a file without a name in its directory (or, where the file system has no such
// files, under a temporary name beside it) and given its own name only when it is whole,
// so a reader never sees half a file and a failed step leaves nothing behind.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace qxfile {

class InputFile {
 public:
  static constexpr size_t kChunk = 256 * 1024;
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // False with `error` set ("cannot open: reason").
  bool open(const std::string& path, std::string* error);
  // Bytes in the file when it was opened.
  uint64_t size() const { return size_; }
  // The next chunk (valid until the next call); empty at the end, or on an error, when
  // `error` is set ("cannot read: reason").
  std::span<const uint8_t> next(std::string* error);
  // The same into the caller's buffer (at most kChunk bytes are read): the bytes read.
  size_t next_into(std::span<uint8_t> bytes, std::string* error);
  // Reads into `bytes` from byte `offset` of a regular file, whatever next() has read, and
  // from any thread; the bytes read (fewer at the end, none on an error, when `error` is
  // set as for next()).
  size_t read_at(uint64_t offset, std::span<uint8_t> bytes, std::string* error) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;  // for next(), made at its first call
};

// "-" stands for standard output, written straight through.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // an output not committed is removed

  // Creates the file without its name; false with `error` set ("cannot create PATH:
  // reason").
  bool open(const std::string& path, std::string* error);
  // False with `error` set ("cannot write PATH: reason").
  bool write(std::span<const uint8_t> bytes, std::string* error);
  // Gives the file its name. With `replace` false a file already there keeps its name and
  // the output is refused (already_exists_message).
  bool commit(bool replace, std::string* error);

 private:
  bool commit_temporary(bool replace, std::string* error);
  bool commit_unnamed(bool replace, std::string* error);

  std::string path_, temporary_;  // temporary_: the name it is written under, if any
  int fd_ = -1;
  bool unnamed_ = false;  // no name yet (O_TMPFILE): nothing to remove if not committed
};

// "PATH already exists; not replaced (--force replaces it)"
std::string already_exists_message(const std::string& path);

}  // namespace qxfile
