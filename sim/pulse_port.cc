// Pulse-counting port device.
#include "sim/pulse_port.h"

#include "platform/machine.h"

namespace sim {

namespace {
PulsePort* g_port = nullptr;
}

void PulsePort::write8(uint16_t, uint8_t value) {
  if (level_ != 0 && value == 0) ++pulses_;
  level_ = value;
}

PulsePort& pulse_port() { return *g_port; }

void install_pulse_port() {
  platform::Machine& m = platform::machine();
  g_port = &m.own<PulsePort>();
  m.bus.attach(0x181, 1, g_port);
}

}  // namespace sim
