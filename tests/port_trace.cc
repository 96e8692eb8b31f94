// Port tap for tests.
#include "tests/port_trace.h"

namespace qx_test {

// Swaps itself for one device on the bus for as long as it lives, forwarding each access and
// logging it in order in accesses_, so the bus and the device it refers to must outlive it.
PortTrace::PortTrace(platform::PortBus& bus, uint16_t base, uint16_t size,
                     platform::PortDevice& device)
    : bus_(bus), base_(base), size_(size), device_(device) {
  bus_.detach(&device_);
  bus_.attach(base_, size_, this);
}

PortTrace::~PortTrace() {
  bus_.detach(this);
  bus_.attach(base_, size_, &device_);
}

uint8_t PortTrace::read8(uint16_t offset) {
  uint8_t value = device_.read8(offset);
  if (reads_) accesses_.push_back({false, offset, value});
  return value;
}

void PortTrace::write8(uint16_t offset, uint8_t value) {
  // Logged before forwarding, so the write stands ahead of any access that the device might make
  // back through the tap.
  accesses_.push_back({true, offset, value});
  device_.write8(offset, value);
}

uint16_t PortTrace::read16(uint16_t offset) {
  uint16_t value = device_.read16(offset);
  if (reads_) accesses_.push_back({false, offset, value});
  return value;
}

void PortTrace::read16_block(uint16_t offset, uint16_t* out, size_t count) {
  device_.read16_block(offset, out, count);
  if (!reads_) return;
  // Every word keeps the block's own offset: three words read at offset 16 give three entries with
  // offset 16.
  for (size_t i = 0; i < count; ++i) accesses_.push_back({false, offset, out[i]});
}

void PrintTo(const PortAccess& a, std::ostream* os) {
  *os << (a.write ? 'w' : 'r') << a.offset << '=' << std::hex << a.value << std::dec;
}

std::vector<PortAccess> PortTrace::writes() const {
  std::vector<PortAccess> w;
  for (const PortAccess& a : accesses_)
    if (a.write) w.push_back(a);
  return w;
}

}  // namespace qx_test
