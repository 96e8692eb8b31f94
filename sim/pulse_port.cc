// Pulse-counting port device.
#include "sim/pulse_port.h"

namespace sim {

void PulsePort::write8(uint16_t, uint8_t value) {
  if (level_ != 0 && value == 0) ++pulses_;
  level_ = value;
}

}  // namespace sim
