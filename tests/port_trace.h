// A tap between the port bus and one device model for tests: it takes the device's place
// on the bus, passes every access on, and records the writes (and, when asked, the
// reads), so a test can compare the register-level sequence a command makes.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/ports.h"

namespace qx_test {

struct PortAccess {
  bool write;
  uint16_t offset;
  uint16_t value;  // a block read records one access per word
  bool operator==(const PortAccess&) const = default;
};
// "w3=05" or "r10=02", for failure messages.
void PrintTo(const PortAccess& a, std::ostream* os);

class PortTrace : public platform::PortDevice {
 public:
  // Puts the tap at [base, base + size) in place of `device`; the destructor puts it back.
  PortTrace(platform::PortBus& bus, uint16_t base, uint16_t size, platform::PortDevice& device);
  ~PortTrace() override;

  uint8_t read8(uint16_t offset) override;
  void write8(uint16_t offset, uint8_t value) override;
  uint16_t read16(uint16_t offset) override;
  void read16_block(uint16_t offset, uint16_t* out, size_t count) override;

  void record_reads(bool on) { reads_ = on; }
  const std::vector<PortAccess>& accesses() const { return accesses_; }
  std::vector<PortAccess> writes() const;

 private:
  platform::PortBus& bus_;
  uint16_t base_, size_;
  platform::PortDevice& device_;
  bool reads_ = false;
  std::vector<PortAccess> accesses_;
};

}  // namespace qx_test
