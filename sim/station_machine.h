// Builds the simulated PC that the station runs on: the machine clock and every device
// model, configured from the QX_SIM settings (each model reads its own keys).
#pragma once

#include <string>

#include "platform/settings.h"

namespace sim {

class Uart8250;

// Powers on a fresh machine configured from `settings`. Returns the first settings
// problem (bad value, unknown key), or "" when there is none.
std::string build_station_machine(platform::Settings& settings);

// The same from the file named by QX_SIM (defaults when unset). On a problem it prints
// the message and ends the program with status 255.
void build_station_machine_from_environment();

// The UART of COM1 (0) or COM2 (1) of the machine built last; nullptr when absent. Tests
// put their own far end on its line.
Uart8250* installed_uart(int port);

}  // namespace sim
