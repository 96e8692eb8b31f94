// Power-on of a kept station machine: every model of the serial link back to its start.
#include "fuzz/kept_machine.h"

#include <cstdio>
#include <cstdlib>

#include "platform/machine.h"
#include "sim/pc_bios.h"
#include "sim/station_machine.h"

namespace qx_fuzz {

namespace {

[[noreturn]] void cannot_keep(const char* why) {
  std::fprintf(stderr, "fuzz harness: a kept machine cannot have %s\n", why);
  std::abort();
}

}  // namespace

sim::StationMachine& power_on_kept_machine(const StationRun& run) {
  if (!run.models_unmet) cannot_keep("a harness that replaces it (models_unmet unset)");
  sim::StationMachine& m = build_machine(run);  // the clock is back at the start
  if (m.at200[0] || m.at200[1]) cannot_keep("camera boards");
  sim::SerialPortTable ports{};
  for (int n = 0; n < 2; ++n) {
    if (m.bridge[n]) cannot_keep("a host serial device");
    if (!m.uart[n]) continue;
    // The machine's build leaves a 16550A's FIFOs on, which a power-on would not.
    if (m.uart[n]->chip() == sim::UartChip::k16550A) cannot_keep("a 16550A UART");
    m.uart[n]->power_on_reset();  // before the controller: the UART drops its line first
    ports[n] = sim::StationMachine::kPorts.com[n];
    if (m.afb[n]) m.afb[n]->power_on_reset();
  }
  m.pic.power_on_reset();
  m.pulse_port.power_on_reset();
  sim::install_pc_bios(platform::machine(), ports);  // programs the controller again
  return m;
}

}  // namespace qx_fuzz
