// The I/O port bus: device models attach at a base port; the station reads and writes
// ports with in8/out8/in16 (and a block in16 for FIFO chunks). A port that no device
// answers reads 0xFF, as an empty ISA slot does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/micro_time.h"

namespace platform {

// A device on the bus. Offsets are relative to the base the device was attached at;
// the device itself does not know where it sits.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t read8(uint16_t offset) = 0;
  virtual void write8(uint16_t offset, uint8_t value) = 0;
  // 16-bit accesses default to two byte accesses, low byte first.
  virtual uint16_t read16(uint16_t offset);
  virtual void write16(uint16_t offset, uint16_t value);
  // Repeated 16-bit reads of one port (REP INSW); defaults to read16 in a loop.
  virtual void read16_block(uint16_t offset, uint16_t* out, size_t count);
  // Until when byte reads of `offset` give what a read at `since` (the last one, now or
  // a few calls ago) gave and change nothing, if only time passes and nothing else
  // touches the device; none when a read may change things or may read otherwise now.
  virtual std::optional<MicroTime> reads_steady_until(uint16_t, MicroTime) { return std::nullopt; }
};

class PortBus {
 public:
  // The range [base, base + size) must not overlap an attached device.
  void attach(uint16_t base, uint16_t size, PortDevice* device);
  void detach(PortDevice* device);
  void clear();

  uint8_t read8(uint16_t port) {
    Range* r = find(port);
    return r ? r->device->read8(static_cast<uint16_t>(port - r->base)) : 0xFF;
  }
  void write8(uint16_t port, uint8_t value) {
    if (Range* r = find(port)) r->device->write8(static_cast<uint16_t>(port - r->base), value);
  }
  uint16_t read16(uint16_t port);
  void write16(uint16_t port, uint16_t value);
  void read16_block(uint16_t port, uint16_t* out, size_t count);
  std::optional<MicroTime> reads_steady_until(uint16_t port, MicroTime since) {
    Range* r = find(port);
    if (!r) return std::numeric_limits<MicroTime>::max();  // an empty slot reads 0xFF
    return r->device->reads_steady_until(static_cast<uint16_t>(port - r->base), since);
  }

 private:
  struct Range {
    uint16_t base, size;
    PortDevice* device;
  };
  // Inline, through a table of every port: the station makes a look-up at every access.
  Range* find(uint16_t port) {
    const uint8_t slot = range_of_[port];
    return slot ? &ranges_[slot - 1] : nullptr;
  }
  void mark(const Range& r, uint8_t slot);
  std::vector<Range> ranges_;
  // The range that answers each port: its place in ranges_ plus one, 0 for an empty slot.
  std::array<uint8_t, 65536> range_of_{};
};

}  // namespace platform
