// The device on I/O port 0x181 that qxb's idle routine pulses (1, then 0): it counts
// the pulses, so a test or a watchdog can see that the housekeeping runs.
#pragma once

#include <cstdint>

#include "platform/ports.h"

namespace sim {

class PulsePort : public platform::PortDevice {
 public:
  uint8_t read8(uint16_t) override { return level_; }
  void write8(uint16_t, uint8_t value) override;
  uint64_t pulses() const { return pulses_; }  // completed 1 -> 0 pulses

 private:
  uint8_t level_ = 0;   // the last value written
  uint64_t pulses_ = 0;
};

// The pulse port of the current machine.
PulsePort& pulse_port();
void install_pulse_port();

}  // namespace sim
