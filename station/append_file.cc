// Append-only files of whole lines or records.
#include "station/append_file.h"

#include <algorithm>
#include <vector>

namespace station {

namespace {

constexpr int64_t kTailChunk = 4096;

// The length of the file's whole lines: up to and with its last line end.
int64_t whole_lines_length(const std::string& host_path, int64_t size) {
  auto file = platform::DosFile::open(host_path, platform::FileMode::kRead, false);
  if (!file) return size;
  std::vector<char> chunk(kTailChunk);
  for (int64_t end = size; end > 0;) {
    const int64_t start = std::max<int64_t>(0, end - kTailChunk);
    if (!file->seek(start)) return size;
    const size_t got = file->read(chunk.data(), static_cast<size_t>(end - start));
    for (size_t i = got; i > 0; --i)
      if (chunk[i - 1] == '\n') return start + static_cast<int64_t>(i);
    end = start;
  }
  return 0;
}

}  // namespace

std::unique_ptr<AppendFile> AppendFile::open(const std::string& path, bool text,
                                             size_t record_bytes) {
  auto file = platform::DosFile::open(path, platform::FileMode::kAppend, text);
  if (!file) return nullptr;
  const int64_t size = file->size();
  const int64_t whole = record_bytes != 0 ? size - size % static_cast<int64_t>(record_bytes)
                                          : whole_lines_length(file->host_path(), size);
  if (whole < size) file->truncate(whole);
  return std::unique_ptr<AppendFile>(new AppendFile(std::move(file)));
}

bool AppendFile::append(const void* data, size_t bytes) {
  const int64_t before = file_->size();
  if (file_->write(data, bytes) == bytes) return true;
  file_->truncate(before);
  return false;
}

}  // namespace station
