// The parts of the PC BIOS that the station's serial link relies on: the power-on
// set-up of the master interrupt controller, the serial ports' table in the BIOS data
// area, the serial service int 14h (initialise and status) and the default handler of
// the hardware-interrupt vectors that no driver has taken.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace sim {

// Base ports of COM1..COM4 as the power-on self test found them (0: no port).
using SerialPortTable = std::array<uint16_t, 4>;

// Programs the interrupt controller at ports 0x20/0x21 (IR0 at vector 0x08), fills the
// data area and installs the services and vectors. The devices must be on the bus.
void install_pc_bios(platform::Machine& machine, const SerialPortTable& ports);

// The mask the power-on self test leaves: timer, keyboard, cascade and floppy enabled.
constexpr uint8_t kBiosInterruptMask = 0xB8;

}  // namespace sim
