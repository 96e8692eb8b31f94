// A bounded queue of byte blocks between the caller and one I/O thread.
#include "qxfile/overlapped_io.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace qxfile {

namespace {
constexpr size_t kBlock = 256 * 1024;
constexpr size_t kBlocks = 4;
static_assert(InputFile::kChunk <= kBlock);
}  // namespace

// Blocks go from `free` to `full` (filled by the producer) and back (used by the consumer).
class BlockQueue {
 public:
  struct Block {
    uint8_t* bytes = nullptr;
    size_t size = 0;
  };
  BlockQueue() : storage_(new uint8_t[kBlock * kBlocks]) {
    for (size_t i = 0; i < kBlocks; ++i) free_.push_back(storage_.get() + i * kBlock);
  }
  // A free block to fill; none once stopped.
  uint8_t* take_free() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || !free_.empty(); });
    if (stopped_) return nullptr;
    uint8_t* b = free_.front();
    free_.pop_front();
    return b;
  }
  void give_back(uint8_t* bytes) {
    std::lock_guard lock(mutex_);
    free_.push_back(bytes);
    changed_.notify_all();
  }
  // A filled block, or the end (an empty block) with `ended` set.
  void push_full(Block b) {
    std::lock_guard lock(mutex_);
    full_.push_back(b);
    changed_.notify_all();
  }
  Block take_full() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !full_.empty(); });
    Block b = full_.front();
    full_.pop_front();
    return b;
  }
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }
  void set_error(const std::string& e) {
    std::lock_guard lock(mutex_);
    if (error_.empty()) error_ = e;
  }
  std::string error() {
    std::lock_guard lock(mutex_);
    return error_;
  }

  std::thread thread;
  uint8_t* in_use = nullptr;  // the block the caller has

 private:
  std::unique_ptr<uint8_t[]> storage_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<uint8_t*> free_;
  std::deque<Block> full_;
  bool stopped_ = false;
  std::string error_;
};

// Starts the I/O thread; false when there is none to be had (a process short of address
// space), when the caller does the I/O itself.
bool start(BlockQueue& q, std::function<void()> run) {
  try {
    q.thread = std::thread(std::move(run));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

ReadAhead::ReadAhead(InputFile& in, bool threaded)
    : in_(in), queue_(threaded ? std::make_unique<BlockQueue>() : nullptr) {
  if (!queue_) return;
  BlockQueue& q = *queue_;
  if (!start(q, [&q, &in] {
        for (;;) {
          uint8_t* block = q.take_free();
          if (!block) return;
          std::string error;
          size_t n = in.next_into({block, kBlock}, &error);
          if (!error.empty()) q.set_error(error);
          q.push_full({block, n});
          if (n == 0) return;
        }
      }))
    queue_.reset();
}

ReadAhead::~ReadAhead() {
  if (!queue_) return;
  queue_->stop();
  queue_->thread.join();
}

std::span<const uint8_t> ReadAhead::next(std::string* error) {
  if (!queue_) return in_.next(error);
  BlockQueue& q = *queue_;
  if (q.in_use) q.give_back(std::exchange(q.in_use, nullptr));
  BlockQueue::Block b = q.take_full();
  if (b.size == 0) {
    q.push_full(b);  // the end stays the end
    *error = q.error();
    return {};
  }
  q.in_use = b.bytes;
  return {b.bytes, b.size};
}

WriteBehind::WriteBehind(OutputFile& out, bool threaded)
    : out_(out), queue_(threaded ? std::make_unique<BlockQueue>() : nullptr) {
  if (!queue_) return;
  BlockQueue& q = *queue_;
  if (!start(q, [&q, &out] {
        for (;;) {
          BlockQueue::Block b = q.take_full();
          if (!b.bytes) return;  // the end
          std::string error;
          if (q.error().empty() && !out.write({b.bytes, b.size}, &error)) q.set_error(error);
          q.give_back(b.bytes);
        }
      }))
    queue_.reset();
}

WriteBehind::~WriteBehind() {
  if (!queue_ || !queue_->thread.joinable()) return;
  queue_->push_full({});
  queue_->thread.join();
}

bool WriteBehind::write(std::span<const uint8_t> bytes, std::string* error) {
  if (!queue_) {
    if (failed_.empty()) out_.write(bytes, &failed_);
    *error = failed_;
    return failed_.empty();
  }
  BlockQueue& q = *queue_;
  while (!bytes.empty()) {
    if (*error = q.error(); !error->empty()) return false;
    uint8_t* block = q.take_free();
    size_t n = std::min(bytes.size(), kBlock);
    std::memcpy(block, bytes.data(), n);
    q.push_full({block, n});
    bytes = bytes.subspan(n);
  }
  return true;
}

bool WriteBehind::finish(std::string* error) {
  if (!queue_) {
    *error = failed_;
    return failed_.empty();
  }
  queue_->push_full({});
  queue_->thread.join();
  *error = queue_->error();
  return error->empty();
}

}  // namespace qxfile
