// Polling the status file.
#include "qxweb/status_watch.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace qxweb {

// Polls a file and hands each newly accepted document to waiting readers and listeners. The
// constructor polls once before starting the thread, so a document already there can be had from
// latest() at once. The mutex guards the snapshot, the listeners and the stop flag; the file
// itself is read without it.
StatusWatch::StatusWatch(std::string path, std::chrono::milliseconds period)
    : path_(std::move(path)), period_(period) {
  poll();
  thread_ = std::thread([this] { run(); });
}

StatusWatch::~StatusWatch() {
  {
    // Set under the lock, so run() cannot miss it between testing the flag and starting to wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void StatusWatch::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    changed_.wait_for(lock, period_, [this] { return stopping_; });
    if (stopping_) break;
    // poll() takes the same mutex, which is not recursive, so holding it here would deadlock.
    lock.unlock();
    poll();
    lock.lock();
  }
}

void StatusWatch::poll() {
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) return;
  const FileId id{int64_t(st.st_ino), int64_t(st.st_size),
                  int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
  if (id == seen_) return;
  std::ifstream in(path_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
  // The station replaces the file whole, so a document that does not parse is not one of
  // its own: keep the last good one.
  if (!document.is_object() || document.value("format", "") != "qx-status") return;
  // Stored only once the document is accepted: a refused file is read again at the next poll.
  seen_ = id;
  StatusSnapshot snapshot;
  std::vector<std::function<void(const StatusSnapshot&)>> listeners;
  {
    std::lock_guard lock(mutex_);
    latest_.generation += 1;
    latest_.text = text.str();
    latest_.document = std::move(document);
    snapshot = latest_;
    listeners = listeners_;
  }
  changed_.notify_all();
  // Called on a copy and without the lock, so a listener may itself call latest() or on_change().
  for (const auto& listener : listeners) listener(snapshot);
}

StatusSnapshot StatusWatch::latest() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

StatusSnapshot StatusWatch::wait_newer(uint64_t generation,
                                       std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return stopping_ || latest_.generation > generation; });
  return latest_;
}

void StatusWatch::on_change(std::function<void(const StatusSnapshot&)> listener) {
  std::lock_guard lock(mutex_);
  listeners_.push_back(std::move(listener));
}

}  // namespace qxweb
