// Watches the station's status file: a cheap stat of it a few times a second, and when it
// has been replaced, its new text read and checked as a status document. Readers take the
// latest document and can wait for the next one. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace qxweb {

struct StatusSnapshot {
  uint64_t generation = 0;  // 0: no document yet; counts up with each new one
  std::string text;         // the document as the station wrote it
  nlohmann::json document;  // parsed
};

class StatusWatch {
 public:
  explicit StatusWatch(std::string path,
                       std::chrono::milliseconds period = std::chrono::milliseconds(250));
  ~StatusWatch();
  StatusWatch(const StatusWatch&) = delete;
  StatusWatch& operator=(const StatusWatch&) = delete;

  StatusSnapshot latest() const;
  // Waits until a document newer than `generation` is there or `timeout` passed; the
  // latest either way.
  StatusSnapshot wait_newer(uint64_t generation, std::chrono::milliseconds timeout) const;
  // Called (on the watch's thread) with each new document.
  void on_change(std::function<void(const StatusSnapshot&)> listener);
  // Looks at the file now, as the watch's thread does every period. For a watch whose
  // period is longer than its use (a test's), so that the two never look at once.
  void poll();

 private:
  void run();

  std::string path_;
  std::chrono::milliseconds period_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  StatusSnapshot latest_;
  std::vector<std::function<void(const StatusSnapshot&)>> listeners_;
  struct FileId {
    int64_t inode = -1, size = -1, mtime_ns = -1;
    bool operator==(const FileId&) const = default;
  } seen_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace qxweb
