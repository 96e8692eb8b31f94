// Dictionaries expanded on worker threads and written in order, the rest streamed.
#include "qxfile/parallel_expand.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "image/lzw_codec.h"
#include "qxfile/ordered_pool.h"

namespace qxfile {

namespace {

// Bytes that hold one dictionary's codes, from the byte of its first bit.
constexpr size_t kDictionaryBytes = image::kDictionaryBits / 8 + 2;
// Output of one dictionary that a worker keeps; a sky frame's dictionaries give about 80 KB,
// one that gives more is expanded on the calling thread.
constexpr size_t kLargestOutput = 1 << 20;
// Workers for one stream: the calling thread writes out what about four of them expand
// (the disk's page cache takes a stream at about the speed of four decoders), so more only
// add threads, memory and page faults.
constexpr unsigned kMostWorkers = 4;

// Objects handed between threads and used again, so their memory is touched once.
template <typename T>
class Pool {
 public:
  explicit Pool(std::function<std::unique_ptr<T>()> make) : make_(std::move(make)) {}
  // One from the pool, or a new one; none when there is no memory for it.
  std::unique_ptr<T> take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<T> t = std::move(free_.back());
        free_.pop_back();
        return t;
      }
    }
    return make_();
  }
  void give(std::unique_ptr<T> t) {
    if (!t) return;
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(t));
  }

 private:
  std::function<std::unique_ptr<T>()> make_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<T>> free_;
};

using Output = std::vector<uint8_t>;

// A worker's decoder with the stream bytes of the dictionary it expands.
struct Expander {
  Output* target = nullptr;
  std::unique_ptr<image::LzwDecoder> decoder;
  std::unique_ptr<uint8_t[]> stream;

  static std::unique_ptr<Expander> make() {
    std::unique_ptr<Expander> e(new (std::nothrow) Expander);
    if (!e) return nullptr;
    e->decoder = image::LzwDecoder::create(
        [raw = e.get()](std::span<const uint8_t> piece) {
          raw->target->insert(raw->target->end(), piece.begin(), piece.end());
          return true;
        },
        kLargestOutput);
    e->stream.reset(new (std::nothrow) uint8_t[kDictionaryBytes]);
    return e->decoder && e->stream ? std::move(e) : nullptr;
  }
};

// What a worker made of dictionary i: its output, whole when the dictionary ended with its
// reset just where dictionary i + 1 starts.
struct Expanded {
  std::unique_ptr<Output> bytes;
  bool whole = false;
};

}  // namespace

bool expand_in_parallel(const InputFile& in, OutputFile& out, unsigned jobs, uint64_t* in_bytes,
                        uint64_t* out_bytes, std::string* error) {
  const uint64_t size = in.size();
  const size_t count = size_t((size * 8 + image::kDictionaryBits - 1) / image::kDictionaryBits);
  std::atomic<bool> stopped{false};  // the stream's end, or an error: nothing more to expand
  Pool<Expander> expanders(Expander::make);
  Pool<Output> outputs([]() -> std::unique_ptr<Output> {
    try {
      auto o = std::make_unique<Output>();
      o->reserve(kLargestOutput);
      return o;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  });

  auto work = [&](size_t i) -> Expanded {
    Expanded result;
    if (stopped.load(std::memory_order_relaxed)) return result;
    std::unique_ptr<Expander> e = expanders.take();
    result.bytes = outputs.take();
    if (!e || !result.bytes) {
      expanders.give(std::move(e));
      return result;
    }
    const uint64_t first = i * image::kDictionaryBits, next = first + image::kDictionaryBits;
    std::string read_error;  // read again on the calling thread, which reports it
    size_t got = in.read_at(first / 8, {e->stream.get(), (next + 7) / 8 - first / 8}, &read_error);
    result.bytes->clear();
    e->target = result.bytes.get();
    e->decoder->restart(first, true);
    e->decoder->write({e->stream.get(), got});
    result.whole = e->decoder->finish().empty() && e->decoder->stopped_at_reset() &&
                   e->decoder->next_bit() == next;
    expanders.give(std::move(e));
    return result;
  };

  // The calling thread's own decoder, for the dictionaries the workers could not expand.
  std::string write_error, read_error, verdict;
  auto sink = [&](std::span<const uint8_t> piece) {
    if (!out.write(piece, &write_error)) return false;
    *out_bytes += piece.size();
    return true;
  };
  std::unique_ptr<image::LzwDecoder> own = image::LzwDecoder::create(sink);
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[InputFile::kChunk]);
  if (!own || !chunk) {
    *error = "no memory to expand the LZW data";
    return false;
  }
  uint64_t fresh = 0;  // where the next dictionary starts
  uint64_t chunk_at = 0;
  size_t chunk_size = 0;  // chunk[0, chunk_size) holds the stream from byte chunk_at
  // Expands dictionary after dictionary from `fresh` until one ends at or after `until`, or
  // the stream stops. Short dictionaries one after the other come from the same chunk.
  auto expand_here = [&](uint64_t until) {
    while (!stopped && fresh < until) {
      own->restart(fresh, true);
      for (uint64_t at = fresh / 8;;) {
        if (at < chunk_at || at >= chunk_at + chunk_size) {
          chunk_at = at;
          chunk_size = in.read_at(at, {chunk.get(), InputFile::kChunk}, &read_error);
          if (chunk_size == 0) break;
        }
        std::span<const uint8_t> piece(chunk.get() + (at - chunk_at), chunk_at + chunk_size - at);
        at += piece.size();
        if (!own->write(piece)) break;
      }
      verdict = own->finish();
      if (read_error.empty() && verdict.empty() && own->stopped_at_reset())
        fresh = own->next_bit();
      else
        stopped = true;
    }
  };

  in_order<Expanded>(count, std::min(jobs, kMostWorkers), work, [&](size_t i, Expanded& d) {
    const uint64_t first = i * image::kDictionaryBits;
    if (!stopped && fresh == first && d.whole) {
      stopped = !sink(*d.bytes);
      fresh = first + image::kDictionaryBits;
    } else {
      expand_here(first + image::kDictionaryBits);
    }
    outputs.give(std::move(d.bytes));
  });
  expand_here(UINT64_MAX);  // what follows the last full dictionary, up to the end code

  // The streaming expansion reads chunk after chunk until the code it stops at is whole in
  // what it has read, with the 8 bytes it reads each code as.
  constexpr uint64_t kChunk = InputFile::kChunk;
  *in_bytes = std::min(size, (own->stop_bit() / 8 + 8 + kChunk - 1) / kChunk * kChunk);
  *error = !read_error.empty() ? read_error : !write_error.empty() ? write_error : verdict;
  return error->empty();
}

}  // namespace qxfile
