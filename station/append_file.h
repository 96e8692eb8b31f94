// An append-only file of whole pieces: the lines of a text log, or fixed-size records.
// A piece that does not go out whole (the disk fills in the middle of it) is cut off
// again at once, and a torn piece left at the end by a kill or a power cut is cut off
// when the file is opened, so every piece after it starts where a reader expects one.
// Only a file of the kind it is opened as loses a torn end: one of some other kind (a
// command log named as a temperature log, say) is appended to and keeps all it held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos_file.h"

namespace station {

// Tells whether `length` bytes (a whole record, or the start of one) can be a record of
// the file's kind.
using RecordCheck = bool (*)(const uint8_t* bytes, size_t length);

class AppendFile {
 public:
  // Opens (creating) the file at a DOS path for appending; nullptr when it cannot.
  // `record_bytes` 0: pieces are lines (a torn tail is what follows the last line end, and
  // a tail holding a zero byte before its last text byte is not text; zeros at the end
  // are a sector a power cut tore); otherwise every piece is a record of that
  // size, and the end is cut only when `check` passes the first and the last whole record
  // and the torn one.
  static std::unique_ptr<AppendFile> open(const platform::DosName& path, bool text,
                                          size_t record_bytes, RecordCheck check);

  // Appends one piece; false, with the file as it was before, when it did not go out whole.
  bool append(const void* data, size_t bytes);
  bool append(const std::string& text) { return append(text.data(), text.size()); }
  // Puts what was appended on the disk.
  bool commit() { return file_->commit(); }

 private:
  explicit AppendFile(std::unique_ptr<platform::DosFile> file) : file_(std::move(file)) {}

  std::unique_ptr<platform::DosFile> file_;
};

}  // namespace station
