// The PC's first megabyte as the station addresses it (segment:offset). Device models
// may map windows of their own memory into it (the EMS page frame, the video window):
// such a window is the model's memory itself, so two windows onto the same bytes show
// the same bytes, as on the real machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr uint32_t kConventionalBytes = 0x100000;
constexpr size_t kWindowGranule = 4096;  // windows start and end on 4 KB boundaries

struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;
  bool is_null() const { return segment == 0 && offset == 0; }
  bool operator==(const FarPtr&) const = default;
  uint32_t linear() const { return (uint32_t{segment} << 4) + offset; }
};

// A region of host memory that models share with conventional memory windows.
// Created zero-filled; its size is a multiple of kWindowGranule. Its owner takes its
// windows out before it goes (its memory file may serve a later region).
class SharedMemory {
 public:
  explicit SharedMemory(size_t bytes);
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  int fd() const { return fd_; }
  // Tells this region from every other one made in the process, even one made later at
  // the same address.
  uint64_t serial() const { return serial_; }
  // Zero-fills every byte, as seen through every window, by giving the host its pages
  // back (none, when the file has none): no page is touched, and the next write to one
  // finds it zeroed.
  void clear();

 private:
  int fd_ = -1;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  uint64_t serial_;
};

class ConventionalMemory {
 public:
  ConventionalMemory();
  ~ConventionalMemory();
  ConventionalMemory(const ConventionalMemory&) = delete;
  ConventionalMemory& operator=(const ConventionalMemory&) = delete;

  // Host address of a real-mode address. The region past 1 MB up to 64 KB more is
  // addressable too (as segment FFFF reaches), so no offset within a segment faults.
  uint8_t* at(FarPtr p) { return base_ + p.linear(); }
  uint8_t* at_linear(uint32_t linear) { return base_ + linear; }

  uint8_t peek8(FarPtr p) { return *at(p); }
  uint16_t peek16(FarPtr p);
  void poke8(FarPtr p, uint8_t v) { *at(p) = v; }
  void poke16(FarPtr p, uint16_t v);

  // Shows `bytes` of `source` from `source_offset` at `linear` (all multiples of
  // kWindowGranule); unmap_window puts plain zeroed RAM back. A window mapped again where
  // it already shows the same bytes costs no host call. The window's pages are entered at
  // once (a window is mapped to be used), so the accesses after a switch take no page faults.
  void map_window(uint32_t linear, size_t bytes, SharedMemory& source, size_t source_offset);
  void unmap_window(uint32_t linear, size_t bytes);
  // Zero-fills all plain RAM and removes every window.
  void reset();
  // Zero-fills all plain RAM and leaves the windows as they are, at the cost of the pages
  // used: from the first clear on, pages are locked in memory as they are touched (where
  // the host allows), so a page not in memory holds zeros.
  void clear_ram();

 private:
  // What each granule shows: plain RAM (serial 0), or `offset` of the shared region with
  // that serial.
  struct Granule {
    uint64_t source = 0;
    size_t offset = 0;
  };
  void note_window(uint32_t linear, size_t bytes, uint64_t source, size_t offset);
  // Makes memory from `linear` stay in memory once touched; false where the host refuses.
  bool lock_pages_used(uint32_t linear, size_t bytes);

  uint8_t* base_ = nullptr;
  size_t size_ = 0;
  bool pages_locked_ = false;  // every page touched since the first clear_ram() is locked
  std::array<Granule, (kConventionalBytes + 0x10000) / kWindowGranule> granules_{};
};

}  // namespace platform
