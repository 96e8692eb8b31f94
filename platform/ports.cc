// Port bus: address decoding to the attached device models.
#include "platform/ports.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {

uint16_t PortDevice::read16(uint16_t offset) {
  uint16_t low = read8(offset);
  return static_cast<uint16_t>(low | (read8(static_cast<uint16_t>(offset + 1)) << 8));
}

void PortDevice::write16(uint16_t offset, uint16_t value) {
  write8(offset, static_cast<uint8_t>(value));
  write8(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void PortDevice::read16_block(uint16_t offset, uint16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = read16(offset);
}

void PortBus::attach(uint16_t base, uint16_t size, PortDevice* device) {
  for (const Range& r : ranges_) {
    if (base < r.base + r.size && r.base < base + size) {
      std::fprintf(stderr, "port range %#x+%u overlaps a device at %#x\n", base, size, r.base);
      std::abort();
    }
  }
  ranges_.push_back(Range{base, size, device});
}

void PortBus::detach(PortDevice* device) {
  std::erase_if(ranges_, [device](const Range& r) { return r.device == device; });
}

PortBus::Range* PortBus::search(uint16_t port) {
  for (size_t i = 0; i < ranges_.size(); ++i) {
    if (holds(ranges_[i], port)) {
      last_found_ = i;
      return &ranges_[i];
    }
  }
  return nullptr;
}

void PortBus::write8(uint16_t port, uint8_t value) {
  if (Range* r = find(port)) r->device->write8(static_cast<uint16_t>(port - r->base), value);
}

uint16_t PortBus::read16(uint16_t port) {
  Range* r = find(port);
  return r ? r->device->read16(static_cast<uint16_t>(port - r->base)) : 0xFFFF;
}

void PortBus::write16(uint16_t port, uint16_t value) {
  if (Range* r = find(port)) r->device->write16(static_cast<uint16_t>(port - r->base), value);
}

void PortBus::read16_block(uint16_t port, uint16_t* out, size_t count) {
  if (Range* r = find(port)) {
    r->device->read16_block(static_cast<uint16_t>(port - r->base), out, count);
  } else {
    std::fill(out, out + count, uint16_t{0xFFFF});
  }
}

}  // namespace platform
