// The simulated station PC as one object: every device model the station meets, the head
// that each camera's two boards share, and the one map of where each model sits on the
// port bus and on the interrupt lines. build_station_machine powers a machine on from the
// QX_SIM settings (each model reads its own keys).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/settings.h"
#include "sim/afb_firmware.h"
#include "sim/at200_board.h"
#include "sim/camera_head.h"
#include "sim/display_adapter.h"
#include "sim/ems_manager.h"
#include "sim/pic8259.h"
#include "sim/pulse_port.h"
#include "sim/serial_bridge.h"
#include "sim/uart8250.h"

namespace sim {

// Base I/O ports and interrupt request lines (inputs of the master 8259) of the models.
struct PortMap {
  uint16_t pic;            // Pic8259::kPorts
  uint16_t at200[2];       // camera 0's and camera 1's controller board, At200Board::kPorts
  uint16_t com[2];         // COM1 and COM2, Uart8250::kPorts: camera 0's and 1's aux board
  int com_irq[2];          // their interrupt lines
  uint16_t pulse;          // PulsePort::kPorts
  uint16_t vga_sequencer;  // VgaSequencer::kPorts
  uint16_t vga_dac;        // VgaDac::kPorts
  uint8_t video_bios;      // the software interrupt of the video BIOS
};

// The platform's settings (clock, disk, its faults and power cut) as read at the build, set
// up again at every power-on without reading them again.
struct PlatformSetup {
  std::optional<platform::MicroTime> clock_start;  // none: the host's time at power-on
  bool clock_virtual = false;
  std::string offset_file;  // the host clock's offset file, if any
  bool flush_to_disk = true;
  std::optional<platform::Machine::DiskMegabytes> fixed_disk_mb;
  std::vector<std::string> file_faults;  // each a valid disk.fail value
  struct PowerCut {
    uint64_t after = 0;
    uint32_t seed = 1;
    std::optional<platform::MicroTime> at;
  };
  std::optional<PowerCut> power_cut;
};

struct StationMachine {
  static constexpr PortMap kPorts{
      .pic = 0x20,
      .at200 = {0x220, 0x230},
      .com = {0x3F8, 0x2F8},
      .com_irq = {4, 3},
      .pulse = 0x181,
      .vga_sequencer = 0x3C4,
      .vga_dac = 0x3C6,
      .video_bios = 0x10,
  };

  CameraHead heads[2];
  std::unique_ptr<EmsManager> ems;       // nullptr: no EMS driver
  std::unique_ptr<At200Board> at200[2];  // nullptr: an empty slot
  Pic8259 pic;
  std::unique_ptr<Uart8250> uart[2];        // COM1, COM2; nullptr: the port is not fitted
  std::unique_ptr<AfbFirmware> afb[2];      // the board at the far end of each fitted port,
  std::unique_ptr<SerialBridge> bridge[2];  // or a host serial device instead
  std::unique_ptr<DisplayAdapter> display;
  PulsePort pulse_port;
  PlatformSetup platform_setup;
};

struct BuiltMachine {
  StationMachine& machine;
  std::string problem;  // the first settings problem (bad value, unknown key); "" if none
};

// Powers on a fresh machine configured from `settings`: the process's platform machine is
// replaced, and the new one owns the station machine (which lives until the next build).
// A bad value gives way to its default, so the machine is whole even with a problem.
BuiltMachine build_station_machine(platform::Settings& settings);

// Whether power_on_reset can bring `m` back: not with a host serial device, whose far end
// no reset reaches (only a fresh build opens it anew).
bool can_power_on_reset(const StationMachine& m);

// Brings the machine built last back to power-on without building it again, as a fresh
// build from the same settings would leave it: the clock and the disk set up afresh from
// the settings as read at the build, conventional memory cleared, every model (EMS driver,
// controller boards with their CCDs lit as built, UARTs, auxiliary boards and the camera heads they
// drive, interrupt controller, pulse port, display adapter) at power-on in the order the build
// makes them, the BIOS and the EMS driver installed again; the wiring stays.
// Needs can_power_on_reset(m).
void power_on_reset(StationMachine& m);

// The same from the file named by QX_SIM (defaults when unset). On a problem it prints
// the message and ends the program with status 255.
StationMachine& build_station_machine_from_environment();

}  // namespace sim
