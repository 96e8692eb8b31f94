// Append-only files of whole lines or records.
#include "station/append_file.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace station {

namespace {

constexpr int64_t kTailChunk = 4096;

// The length of the file's whole lines: up to and with its last line end. The whole file
// when what follows that line end is no text (it holds a zero byte before its last text
// byte); zeros at the very end are the unwritten rest of a sector torn by a power cut.
int64_t whole_lines_length(platform::DosFile& file, int64_t size) {
  // Left unfilled, and none for an empty file (a log just made): only what a read brought in
  // is looked at.
  const auto chunk = std::make_unique_for_overwrite<char[]>(std::min(kTailChunk, size));
  bool text_seen = false;
  for (int64_t end = size; end > 0;) {
    const int64_t start = std::max<int64_t>(0, end - kTailChunk);
    if (!file.seek(start)) return size;
    const size_t got = file.read(chunk.get(), static_cast<size_t>(end - start));
    for (size_t i = got; i > 0; --i) {
      if (chunk[i - 1] == '\n') return start + static_cast<int64_t>(i);
      if (chunk[i - 1] != '\0') {
        text_seen = true;
      } else if (text_seen) {
        return size;
      }
    }
    end = start;
  }
  return 0;
}

// The length of the file's whole records; the whole file when its first or last whole
// record, or the torn one after them, is not of the kind `check` knows.
int64_t whole_records_length(platform::DosFile& file, int64_t size, size_t record_bytes,
                             RecordCheck check) {
  const auto record = static_cast<int64_t>(record_bytes);
  const int64_t whole = size - size % record;
  if (whole == size || !check) return whole;
  std::vector<uint8_t> bytes(record_bytes);
  for (int64_t start : {int64_t{0}, whole - record, whole}) {
    if (start < 0) continue;
    const auto length = static_cast<size_t>(std::min(record, size - start));
    if (!file.seek(start) || file.read(bytes.data(), length) != length) return size;
    if (!check(bytes.data(), length)) return size;
  }
  return whole;
}

}  // namespace

std::unique_ptr<AppendFile> AppendFile::open(const platform::DosName& path, bool text,
                                             size_t record_bytes, RecordCheck check) {
  auto file = platform::DosFile::open(path, platform::FileMode::kAppend, text);
  if (!file) return nullptr;
  const int64_t size = file->size();
  int64_t whole = size;
  // An empty file (a log just made) has no tail to look at.
  const bool tail_to_read = size > 0 || !platform::dos_pass_over_open();
  if (auto reader = tail_to_read ? platform::DosFile::open(file->host_path(),
                                                           platform::FileMode::kRead, false)
                                 : nullptr) {
    whole = record_bytes != 0 ? whole_records_length(*reader, size, record_bytes, check)
                              : whole_lines_length(*reader, size);
  }
  if (whole < size) file->truncate(whole);
  return std::unique_ptr<AppendFile>(new AppendFile(std::move(file)));
}

bool AppendFile::append(const void* data, size_t bytes) {
  const size_t written = file_->write(data, bytes);
  if (written == bytes) return true;
  // What did go out is at the end: the file as it was is that much shorter.
  const int64_t after = file_->size();
  file_->truncate(after - std::min(after, static_cast<int64_t>(written)));
  return false;
}

}  // namespace station
