// The I/O port bus: device models attach at a base port; the station reads and writes
// ports with in8/out8/in16 (and a block in16 for FIFO chunks). A port that no device
// answers reads 0xFF, as an empty ISA slot does.
#pragma once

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
  void clear() { ranges_.clear(); }

  uint8_t read8(uint16_t port) {
    Range* r = find(port);
    return r ? r->device->read8(static_cast<uint16_t>(port - r->base)) : 0xFF;
  }
  void write8(uint16_t port, uint8_t value);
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
  // Inline: polls ask for the same port again and again.
  Range* find(uint16_t port) {
    if (last_found_ < ranges_.size() && holds(ranges_[last_found_], port))
      return &ranges_[last_found_];
    return search(port);
  }
  static bool holds(const Range& r, uint16_t port) {
    return port >= r.base && port < r.base + r.size;
  }
  Range* search(uint16_t port);
  std::vector<Range> ranges_;
  size_t last_found_ = 0;  // where the last port was found: polls ask for it again
};

}  // namespace platform
