// Expanded-memory manager model.
#include "sim/ems_manager.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// Where the driver sits in conventional memory: its device header, then its entry point.
constexpr uint16_t kDriverSegment = 0x0C00;
// The header takes 10 bytes of fields and 8 of name, so the entry point follows at offset 18,
// which is 0x12.
constexpr uint16_t kEntryOffset = 0x0012;
constexpr uint8_t kEmsInterrupt = 0x67;
constexpr int kHandles = 255;

// The int 67h functions (AH).
constexpr uint8_t kGetStatus = 0x40;
constexpr uint8_t kGetPageFrame = 0x41;
constexpr uint8_t kGetPageCounts = 0x42;  // unallocated and total pages
constexpr uint8_t kAllocatePages = 0x43;
constexpr uint8_t kMapPage = 0x44;
constexpr uint8_t kFreePages = 0x45;
constexpr uint8_t kGetVersion = 0x46;
constexpr uint16_t kUnmapPage = 0xFFFF;  // EMS 4.0: logical page FFFF unmaps

// Status codes returned in AH.
constexpr uint8_t kOk = 0x00;
constexpr uint8_t kNoPageFrame = 0x80;  // this driver reports it as an internal error
constexpr uint8_t kInternalError = 0x80;
constexpr uint8_t kBadHandle = 0x83;
constexpr uint8_t kBadFunction = 0x84;
constexpr uint8_t kNoHandles = 0x85;
constexpr uint8_t kMoreThanTotal = 0x87;
constexpr uint8_t kMoreThanFree = 0x88;
constexpr uint8_t kZeroPages = 0x89;
constexpr uint8_t kBadLogicalPage = 0x8A;
constexpr uint8_t kBadPhysicalPage = 0x8B;

}  // namespace

// The pool gets at least one page even when config.pages is 0, but pool_page_used_ then has no
// entries, so allocate refuses any nonzero request as more than the total.
EmsManager::EmsManager(platform::Machine& machine, const EmsConfig& config)
    : machine_(machine),
      config_(config),
      pool_(std::max(config.pages, 1) * size_t{kEmsPageBytes}),
      pool_page_used_(static_cast<size_t>(config.pages), false),
      handle_pages_(kHandles),
      in_use_(kHandles, false) {
  // Handle 0 is in use from the start, so allocate's search hands out 1 to 254.
  in_use_[0] = true;
}

// The windows look into pool_, so they come down here, before the members are destroyed.
EmsManager::~EmsManager() {
  for (int physical = 0; physical < kPhysicalPages; ++physical) unmap(physical);
}

void EmsManager::power_on_reset() {
  for (int physical = 0; physical < kPhysicalPages; ++physical) unmap(physical);
  pool_.clear();
  std::fill(pool_page_used_.begin(), pool_page_used_.end(), false);
  for (std::vector<int>& pages : handle_pages_) pages.clear();
  std::fill(in_use_.begin(), in_use_.end(), false);
  in_use_[0] = true;
  map_calls_ = 0;
}

void EmsManager::install() {
  // Device header: next driver (none), character device with IOCTL, strategy and
  // interrupt entries, the device name.
  uint8_t* header = machine_.memory.at(platform::FarPtr{kDriverSegment, 0});
  // Words are little-endian: 0xC000 is the attribute, 0x20 and 0x30 the strategy and interrupt
  // offsets.
  const uint8_t fixed[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0x20, 0x00, 0x30, 0x00};
  std::memcpy(header, fixed, sizeof fixed);
  std::memcpy(header + 10, "EMMXXXX0", 8);
  machine_.cpu.set_vector(kEmsInterrupt,
                          platform::InterruptVector{{kDriverSegment, kEntryOffset}, nullptr});
  machine_.services.install(kEmsInterrupt, [this](platform::Regs& r) { call(r); });
}

// BX and DX change only in the cases that return something there; AH takes the status last, so
// function 46h gives its version in AL with AH 0.
void EmsManager::call(platform::Regs& r) {
  uint8_t status = kOk;
  switch (r.ah()) {
    case kGetStatus:
      break;
    case kGetPageFrame:
      if (config_.frame_segment == 0) {
        status = kNoPageFrame;
      } else {
        r.bx = config_.frame_segment;
      }
      break;
    case kGetPageCounts:
      r.bx = static_cast<uint16_t>(free_pages());
      r.dx = static_cast<uint16_t>(config_.pages);
      break;
    case kAllocatePages:
      status = allocate(r.bx, r.dx);
      break;
    // The count starts at 1 and includes calls with bad arguments, so a fail_map of 0 matches none
    // and 3 fails the third call without reaching map.
    case kMapPage:
      // A failing driver leaves the physical page as it was.
      status = ++map_calls_ == config_.fail_map ? kInternalError : map(r.al(), r.bx, r.dx);
      // Failed calls cost the same time as successful ones.
      take_time(config_.map_time);
      break;
    case kFreePages:
      status = deallocate(r.dx);
      break;
    case kGetVersion:
      r.set_al(config_.version);
      break;
    default:
      status = kBadFunction;
  }
  r.set_ah(status);
}

uint8_t EmsManager::allocate(uint16_t pages, uint16_t& handle) {
  if (pages == 0) return kZeroPages;
  if (pages > config_.pages) return kMoreThanTotal;
  if (pages > free_pages()) return kMoreThanFree;
  auto slot = std::find(in_use_.begin(), in_use_.end(), false);
  if (slot == in_use_.end()) return kNoHandles;
  handle = static_cast<uint16_t>(slot - in_use_.begin());
  *slot = true;
  std::vector<int>& owned = handle_pages_[handle];
  // The free-page check above guarantees enough pages. They need not be adjacent: with pool pages
  // 0, 1 and 3 free, a request for three makes pool page 3 the handle's logical page 2.
  for (int p = 0; p < config_.pages && static_cast<int>(owned.size()) < pages; ++p) {
    if (pool_page_used_[p]) continue;
    pool_page_used_[p] = true;
    owned.push_back(p);
  }
  return kOk;
}

uint8_t EmsManager::map(uint8_t physical, uint16_t logical, uint16_t handle) {
  // Even an unmap needs a handle in use, though not the one mapped there.
  if (!handle_in_use(handle)) return kBadHandle;
  if (config_.frame_segment == 0 || physical >= kPhysicalPages) return kBadPhysicalPage;
  // Tested before the range check, which would reject 0xFFFF as a bad logical page.
  if (logical == kUnmapPage) {
    unmap(physical);
    return kOk;
  }
  const std::vector<int>& owned = handle_pages_[handle];
  if (logical >= owned.size()) return kBadLogicalPage;
  // With frame segment 0xD000, physical page 1 starts at 0xD0000 + 0x4000 = 0xD4000.
  uint32_t linear = uint32_t{config_.frame_segment} * 16 + physical * kEmsPageBytes;
  machine_.memory.map_window(linear, kEmsPageBytes, pool_, size_t(owned[logical]) * kEmsPageBytes);
  mapped_[physical] = Mapping{handle, logical};
  return kOk;
}

uint8_t EmsManager::deallocate(uint16_t handle) {
  if (!handle_in_use(handle)) return kBadHandle;
  // The handle's windows close before its pages return to the pool, or the frame would still show
  // pages that another handle may get.
  for (int physical = 0; physical < kPhysicalPages; ++physical)
    if (mapped_[physical] && mapped_[physical]->handle == handle) unmap(physical);
  for (int p : handle_pages_[handle]) pool_page_used_[p] = false;
  handle_pages_[handle].clear();
  // Freeing handle 0 succeeds but keeps it reserved, so allocate cannot hand it out.
  if (handle != 0) in_use_[handle] = false;
  return kOk;
}

bool EmsManager::handle_in_use(uint16_t handle) const {
  // The bound is tested first, since a handle from DX can be as high as 65535 and in_use_ has 255
  // entries.
  return handle < kHandles && in_use_[handle];
}

void EmsManager::unmap(int physical) {
  if (!mapped_[physical]) return;
  machine_.memory.unmap_window(uint32_t{config_.frame_segment} * 16 + physical * kEmsPageBytes,
                               kEmsPageBytes);
  mapped_[physical].reset();
}

void EmsManager::take_time(platform::MicroTime t) {
  platform::MachineClock& clock = machine_.clock;
  const platform::MicroTime until = clock.now() + t;
  // A virtual clock is moved straight to the deadline; any other is polled until it gets there.
  if (clock.is_virtual()) {
    clock.advance_to(until);
    return;
  }
  while (clock.now() < until) {
  }
}

int EmsManager::free_pages() const {
  return static_cast<int>(std::count(pool_page_used_.begin(), pool_page_used_.end(), false));
}

int EmsManager::pages_of(uint16_t handle) const {
  return handle_in_use(handle) ? static_cast<int>(handle_pages_[handle].size()) : -1;
}

std::optional<EmsManager::Mapping> EmsManager::mapping(int physical) const {
  return mapped_[physical];
}

// at() throws std::out_of_range for a logical page the handle does not own, and so for a free
// handle, whose page list is empty.
uint8_t* EmsManager::page_data(uint16_t handle, uint16_t logical) {
  return pool_.data() + size_t(handle_pages_.at(handle).at(logical)) * kEmsPageBytes;
}

}  // namespace sim
