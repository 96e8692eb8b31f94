// The one-port device that qxb's idle routine pulses (1, then 0): it counts the pulses,
// so a test or a watchdog can see that the housekeeping runs.
#pragma once

#include <cstdint>

#include "platform/ports.h"

namespace sim {

class PulsePort : public platform::PortDevice {
 public:
  static constexpr uint16_t kPorts = 1;

  uint8_t read8(uint16_t) override { return level_; }
  void write8(uint16_t, uint8_t value) override;
  uint64_t pulses() const { return pulses_; }  // completed 1 -> 0 pulses
  void power_on_reset() { level_ = 0, pulses_ = 0; }

 private:
  uint8_t level_ = 0;  // the last value written
  uint64_t pulses_ = 0;
};

}  // namespace sim
