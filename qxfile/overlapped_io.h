// Reading ahead and writing behind on threads of their own, so that the disk's time
// overlaps the coder's: a few fixed buffers pass between the threads, so memory stays the
// same whatever the file's size. Where no thread can be started, the caller's thread does
// the reading and writing itself.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "qxfile/stream_files.h"

namespace qxfile {

class BlockQueue;

// Chunks of an open input, read on a thread while the caller works on the last one.
class ReadAhead {
 public:
  // With `threaded` false (small files, where a thread costs more than it gives) the
  // caller's thread reads.
  ReadAhead(InputFile& in, bool threaded);
  ~ReadAhead();  // stops the reading, also when the input was not read to its end
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // As InputFile::next: the next chunk (valid until the next call), empty at the end or on
  // an error (then `error` is set).
  std::span<const uint8_t> next(std::string* error);

 private:
  InputFile& in_;
  std::unique_ptr<BlockQueue> queue_;  // none: no thread
};

// Bytes for an open output, written on a thread while the caller goes on.
class WriteBehind {
 public:
  WriteBehind(OutputFile& out, bool threaded);
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  // Takes a copy of `bytes`; false once a write has failed (`error` set).
  bool write(std::span<const uint8_t> bytes, std::string* error);
  // Waits for all to be written; false with `error` set when a write failed.
  bool finish(std::string* error);

 private:
  OutputFile& out_;
  std::unique_ptr<BlockQueue> queue_;  // none: no thread
  std::string failed_;                 // without a thread: the write that failed
};

}  // namespace qxfile
