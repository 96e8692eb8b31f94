// The expanded-memory manager of the simulated PC, as a LIM EMS driver presents itself:
// a device header named "EMMXXXX0" in the segment that vector 67h points to, the int 67h
// functions (status, page frame, page counts, allocate, map, free, version), a pool of
// 16 KB pages shared out to handles, and a page frame of four physical pages in
// conventional memory. A physical page is a window onto the pool page mapped there, so
// two physical pages mapped to one logical page show the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/machine.h"

namespace sim {

struct EmsConfig {
  bool present = true;               // false: no driver at all
  uint8_t version = 0x40;            // BCD, reported by function 46h
  uint16_t frame_segment = 0xD000;   // 0: configured without a page frame
  int pages = 64;                    // the pool: both cameras' 32 pages
  platform::MicroTime map_time = 0;  // machine time one page-map call takes (a slow driver)
  uint64_t fail_map = 0;             // this page-map call (1 = the first) fails; 0: none
};

class EmsManager {
 public:
  static constexpr uint32_t kEmsPageBytes = 16384;
  static constexpr int kPhysicalPages = 4;

  EmsManager(platform::Machine& machine, const EmsConfig& config);
  // Takes the page frame's windows out of conventional memory, as the video BIOS does.
  ~EmsManager();
  EmsManager(const EmsManager&) = delete;
  EmsManager& operator=(const EmsManager&) = delete;
  // Puts the device header in memory and hooks vector 67h and its service.
  void install();
  // Back to the state the constructor left: every page free, no mapping, the pool
  // zeroed, the map-call count at 0 (install() again once conventional memory is clear).
  void power_on_reset();
  // One int 67h call.
  void call(platform::Regs& r);

  // For tests.
  int free_pages() const;
  int pages_of(uint16_t handle) const;  // -1 for a handle not in use
  struct Mapping {
    uint16_t handle, logical;
  };
  std::optional<Mapping> mapping(int physical) const;
  uint8_t* page_data(uint16_t handle, uint16_t logical);

 private:
  // Function 43h: handle and status.
  uint8_t allocate(uint16_t pages, uint16_t& handle);
  uint8_t map(uint8_t physical, uint16_t logical, uint16_t handle);
  uint8_t deallocate(uint16_t handle);
  bool handle_in_use(uint16_t handle) const;
  void unmap(int physical);
  // Returns only once `t` of machine time has gone by, as a slow driver would.
  void take_time(platform::MicroTime t);

  platform::Machine& machine_;
  EmsConfig config_;
  platform::SharedMemory pool_;
  std::vector<bool> pool_page_used_;
  // Per handle (index), the pool pages of its logical pages; empty and not in use when
  // !in_use_[handle]. Handle 0 is the operating system's and holds no pages.
  std::vector<std::vector<int>> handle_pages_;
  std::vector<bool> in_use_;
  std::optional<Mapping> mapped_[kPhysicalPages];
  uint64_t map_calls_ = 0;
};

}  // namespace sim
