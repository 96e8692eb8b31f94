// Port bus: address decoding to the attached device models.
#include "platform/ports.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {

// The two reads are separate statements, which fixes their order for devices where a read changes
// something. Bytes 0x10 then 0x11 give 0x1110.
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
    // The sums are made in int, so a range up to the last port, 0xFFF8 + 8 = 0x10000, does not
    // wrap. Ranges that only touch, such as 0x2F8+8 and 0x300, do not overlap.
    if (base < r.base + r.size && r.base < base + size) {
      std::fprintf(stderr, "port range %#x+%u overlaps a device at %#x\n", base, size, r.base);
      std::abort();
    }
  }
  // A slot number has to fit a byte and 0 means empty, which leaves 255 ranges.
  if (ranges_.size() == std::numeric_limits<uint8_t>::max()) {
    std::fprintf(stderr, "port range %#x+%u: too many devices on the bus\n", base, size);
    std::abort();
  }
  ranges_.push_back(Range{base, size, device});
  mark(ranges_.back(), static_cast<uint8_t>(ranges_.size()));
}

// Erasing shifts the later ranges down, so their slots must be numbered again: with three ranges,
// removing the second turns slot 3 into 2. The old marks are wiped first, while the ranges that
// made them are still known.
void PortBus::detach(PortDevice* device) {
  for (const Range& r : ranges_) mark(r, 0);
  std::erase_if(ranges_, [device](const Range& r) { return r.device == device; });
  for (size_t n = 0; n < ranges_.size(); ++n) mark(ranges_[n], static_cast<uint8_t>(n + 1));
}

void PortBus::clear() {
  for (const Range& r : ranges_) mark(r, 0);
  ranges_.clear();
}

void PortBus::mark(const Range& r, uint8_t slot) {
  // The counter is wider than a port number, so a range ending at 0xFFFF ends the loop instead of
  // wrapping to 0.
  for (uint32_t port = r.base; port < uint32_t{r.base} + r.size && port < range_of_.size(); ++port)
    range_of_[port] = slot;
}

uint16_t PortBus::read16(uint16_t port) {
  Range* r = find(port);
  // The device that answers the low port gets the whole access, even at the last port of its
  // range.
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
