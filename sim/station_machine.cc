// Wiring of the simulated station: clock settings and device models.
#include "sim/station_machine.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "sim/afb_firmware.h"
#include "sim/camera_head.h"
#include "sim/camera_wiring.h"
#include "sim/display_wiring.h"
#include "sim/pc_bios.h"
#include "sim/pic8259.h"
#include "sim/pulse_port.h"
#include "sim/serial_bridge.h"
#include "sim/sky/sky_config.h"
#include "sim/uart8250.h"

namespace sim {

namespace {

Uart8250* g_uart[2] = {};

void configure_disk(platform::Machine& m, platform::Settings& settings) {
  if (!settings.has("disk.mb")) return;
  std::string text = settings.get_string("disk.mb", "");
  unsigned long long free_mb = 0, total_mb = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%llu/%llu%c", &free_mb, &total_mb, &tail) != 2 || free_mb > total_mb) {
    settings.reject("disk.mb", "expected FREE/TOTAL megabytes");
    return;
  }
  m.fixed_disk_mb = platform::Machine::DiskMegabytes{free_mb, total_mb};
}

void configure_file_faults(platform::Machine& m, platform::Settings& settings) {
  for (const std::string& key : settings.keys_with_prefix("disk.fail.")) {
    if (!m.file_faults.add(settings.get_string(key, "")))
      settings.reject(key, "expected 'PATTERN N eio|enospc|partial [write|open|commit|rename]'");
  }
}

void configure_clock(platform::Machine& m, platform::Settings& settings) {
  std::optional<platform::MicroTime> start;
  if (settings.has("clock.start")) {
    std::string text = settings.get_string("clock.start", "");
    start = platform::parse_civil(text.c_str());
    if (!start) settings.reject("clock.start", "expected YYYY-MM-DD HH:MM:SS");
  }
  bool is_virtual = settings.get_int("clock.virtual", 0, 0, 1) == 1;
  if (is_virtual) {
    m.clock.use_virtual(start.value_or(platform::host_local_time()));
  } else {
    m.clock.use_host(start);
  }
}

// Settings of board N make no sense where no board model sits on COM N+1.
void reject_board_settings(platform::Settings& settings, int board, const std::string& why) {
  for (const std::string& key : settings.keys_with_prefix("afb." + std::to_string(board) + "."))
    settings.reject(key, why);
}

// The serial link: the master interrupt controller, a UART on COM1 (IRQ4) and COM2
// (IRQ3) with its camera's auxiliary board, or a host device, behind it, and the BIOS.
void wire_serial_link(platform::Machine& m, platform::Settings& settings) {
  constexpr uint16_t kComBase[2] = {0x3F8, 0x2F8};
  constexpr int kComIrq[2] = {4, 3};
  auto& pic = m.own<Pic8259>();
  m.bus.attach(0x20, 2, &pic);
  m.cpu.attach_interrupt_line(&pic);
  SerialPortTable ports{};
  for (int n = 0; n < 2; ++n) {
    g_uart[n] = nullptr;
    std::string com = "com." + std::to_string(n) + ".";
    bool present = settings.get_int(com + "present", 1, 0, 1) == 1;
    bool fifo = settings.get_int(com + "fifo", 0, 0, 1) == 1;
    std::string device = settings.get_string(com + "device", "");
    if (!present) {
      for (const char* key : {"fifo", "device"})
        if (settings.has(com + key)) settings.reject(com + key, "the port is absent");
      reject_board_settings(settings, n, "its serial port is absent");
      continue;
    }
    auto& uart = m.own<Uart8250>(m, fifo ? UartChip::k16550A : UartChip::k16450);
    g_uart[n] = &uart;
    if (fifo) uart.write8(2, 0x01);  // FIFOs on, as another program left them
    m.bus.attach(kComBase[n], 8, &uart);
    uart.connect_irq([&pic, irq = kComIrq[n]](bool level) { pic.set_irq(irq, level); });
    ports[n] = kComBase[n];
    if (!device.empty()) {
      auto& bridge = m.own<SerialBridge>(m, device);
      if (!bridge.error().empty()) settings.reject(com + "device", bridge.error());
      bridge.connect_line(&uart, uart.format());
      uart.connect_line(&bridge);
      reject_board_settings(settings, n, "its serial port is bridged to a device");
    } else {
      auto& board = m.own<AfbFirmware>(m, n, read_afb_settings(settings, n));
      board.connect_line(&uart);
      uart.connect_line(&board);
    }
  }
  install_pc_bios(m, ports);
}

}  // namespace

std::string build_station_machine(platform::Settings& settings) {
  platform::Machine& m = platform::replace_machine();
  configure_clock(m, settings);
  configure_disk(m, settings);
  configure_file_faults(m, settings);
  reset_camera_heads();
  install_pulse_port();
  wire_camera_hardware(m, settings);
  wire_serial_link(m, settings);
  wire_display(m, settings);
  configure_sky(settings);
  auto problem = settings.check();
  return problem ? *problem : std::string();
}

Uart8250* installed_uart(int port) { return g_uart[port & 1]; }

void build_station_machine_from_environment() {
  platform::Settings settings;
  if (auto path = platform::dos_getenv("QX_SIM"); path && !path->empty()) settings.load_file(*path);
  std::string problem = build_station_machine(settings);
  if (!problem.empty()) {
    platform::con_printf("%s\n", problem.c_str());
    platform::exit_program(255);
  }
}

}  // namespace sim
