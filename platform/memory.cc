// Conventional memory and shared windows, built on host page mappings (memfd + mmap).
#include "platform/memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace platform {

namespace {

// Backs the emulated address space with one anonymous host mapping and lays windows over it by
// remapping pages in place. SharedMemory keeps its bytes in a memfd, so the same pages can appear
// at its own data pointer and in several windows at once. A mapping that cannot be made ends the
// process.
[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::abort();
}

// For example, 1 gives 4096, 4096 stays as it is and 4097 gives 8192.
size_t round_up(size_t bytes) {
  return (bytes + kWindowGranule - 1) / kWindowGranule * kWindowGranule;
}

// Memory files of regions that went, kept for the next regions of their size: a machine
// built again and again (the fuzz targets, the tests) makes no new file each time.
struct SpareFile {
  int fd;
  uint8_t* data;
  size_t size;
};
constexpr size_t kSpareFiles = 8;

struct SpareFiles {
  std::mutex mutex;
  std::vector<SpareFile> files;
};

SpareFiles& spare_files() {
  static auto* spare = new SpareFiles;  // never destroyed: regions may go at exit
  return *spare;
}

std::optional<SpareFile> take_spare_file(size_t size) {
  SpareFiles& spare = spare_files();
  std::lock_guard lock(spare.mutex);
  for (auto it = spare.files.begin(); it != spare.files.end(); ++it) {
    if (it->size != size) continue;
    SpareFile file = *it;
    spare.files.erase(it);
    return file;
  }
  return std::nullopt;
}

}  // namespace

SharedMemory::SharedMemory(size_t bytes) : size_(round_up(bytes)) {
  static std::atomic<uint64_t> last_serial = 0;
  serial_ = ++last_serial;
  if (std::optional<SpareFile> spare = take_spare_file(size_)) {
    fd_ = spare->fd;
    data_ = spare->data;
    clear();  // zero-filled, as a new file is
    return;
  }
  fd_ = memfd_create("qx-device-memory", MFD_CLOEXEC);
  if (fd_ < 0) fail("memfd_create");
  if (ftruncate(fd_, static_cast<off_t>(size_)) != 0) fail("ftruncate");
  void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) fail("mmap");
  data_ = static_cast<uint8_t*>(p);
}

void SharedMemory::clear() {
  // A file with no block, in memory or swapped out, reads as zeros already: the hole
  // punched in it would cost the host a walk of its pages and of every window's mappings.
  struct stat st;
  if (fstat(fd_, &st) == 0 && st.st_blocks == 0) return;
  if (fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size_)) != 0)
    fail("fallocate");
}

SharedMemory::~SharedMemory() {
  {
    SpareFiles& spare = spare_files();
    std::lock_guard lock(spare.mutex);
    if (spare.files.size() < kSpareFiles) {
      spare.files.push_back(SpareFile{fd_, data_, size_});
      return;
    }
  }
  munmap(data_, size_);
  close(fd_);
}

// The highest far address, FFFF:FFFF, is linear 0x10FFEF, which the extra 0x10000 bytes still
// cover.
ConventionalMemory::ConventionalMemory() : size_(kConventionalBytes + 0x10000) {
  void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) fail("mmap");
  base_ = static_cast<uint8_t*>(p);
}

bool ConventionalMemory::lock_pages_used(uint32_t linear, size_t bytes) {
  static const bool granule_is_page = sysconf(_SC_PAGESIZE) == kWindowGranule;
  return granule_is_page && mlock2(base_ + linear, bytes, MLOCK_ONFAULT) == 0;
}

ConventionalMemory::~ConventionalMemory() { munmap(base_, size_); }

uint16_t ConventionalMemory::peek16(FarPtr p) {
  const uint8_t* b = at(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

void ConventionalMemory::poke16(FarPtr p, uint16_t v) {
  uint8_t* b = at(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}

void ConventionalMemory::map_window(uint32_t linear, size_t bytes, SharedMemory& source,
                                    size_t source_offset) {
  if (linear % kWindowGranule || bytes % kWindowGranule || source_offset % kWindowGranule ||
      linear + bytes > size_ || source_offset + bytes > source.size())
    fail("map_window: misaligned or out of range");
  bool shown = true;
  for (size_t at = 0; shown && at < bytes; at += kWindowGranule) {
    const Granule& g = granules_[(linear + at) / kWindowGranule];
    shown = g.source == source.serial() && g.offset == source_offset + at;
  }
  if (shown) return;
  void* p =
      mmap(base_ + linear, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED | MAP_POPULATE,
           source.fd(), static_cast<off_t>(source_offset));
  if (p == MAP_FAILED) fail("mmap window");
  note_window(linear, bytes, source.serial(), source_offset);
}

void ConventionalMemory::unmap_window(uint32_t linear, size_t bytes) {
  void* p = mmap(base_ + linear, bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (p == MAP_FAILED) fail("mmap unmap_window");
  note_window(linear, bytes, 0, 0);
  if (pages_locked_) pages_locked_ = lock_pages_used(linear, bytes);
}

void ConventionalMemory::note_window(uint32_t linear, size_t bytes, uint64_t source,
                                     size_t offset) {
  for (size_t at = 0; at < bytes; at += kWindowGranule)
    granules_[(linear + at) / kWindowGranule] = Granule{source, source != 0 ? offset + at : 0};
}

// One fixed mapping over the whole range replaces windows and plain RAM alike.
void ConventionalMemory::reset() { unmap_window(0, size_); }

void ConventionalMemory::clear_ram() {
  // A locked page never leaves memory, so one that is not in memory was not touched since
  // the lock and still holds zeros: only the pages in memory need clearing.
  std::array<unsigned char, std::tuple_size_v<decltype(granules_)>> in_memory;
  if (pages_locked_ && mincore(base_, size_, in_memory.data()) == 0) {
    // The low bit of a page's byte says it is in memory. Most pages are not: eight bytes
    // at a time are looked at, and only those of a word with such a bit one by one.
    constexpr uint64_t kLowBits = 0x0101010101010101;
    for (size_t word = 0; word < granules_.size(); word += 8) {
      uint64_t bits = 0;
      std::memcpy(&bits, in_memory.data() + word, std::min<size_t>(8, granules_.size() - word));
      if ((bits & kLowBits) == 0) continue;
      for (size_t n = word; n < std::min(word + 8, granules_.size()); ++n)
        if (granules_[n].source == 0 && (in_memory[n] & 1))
          std::memset(base_ + n * kWindowGranule, 0, kWindowGranule);
    }
    return;
  }
  // The first clear: every plain page goes back to the host (zero at its next touch), and
  // from then on the pages touched stay locked in memory.
  for (size_t from = 0; from < granules_.size();) {
    size_t to = from;
    while (to < granules_.size() && granules_[to].source == 0) ++to;
    if (to > from &&
        madvise(base_ + from * kWindowGranule, (to - from) * kWindowGranule, MADV_DONTNEED) != 0)
      fail("madvise clear_ram");
    from = to + 1;
  }
  pages_locked_ = lock_pages_used(0, size_);
}

}  // namespace platform
