// Wiring of the simulated station: clock and disk settings, then every model made from its
// settings and put on the bus and the interrupt lines where the port map says.
#include "sim/station_machine.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host_time.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "sim/camera_settings.h"
#include "sim/pc_bios.h"
#include "sim/sky/sky_config.h"

namespace sim {

namespace {

constexpr const PortMap& kPorts = StationMachine::kPorts;

// The disk's free space and whether commits wait for it; the clock is read before.
void read_disk(PlatformSetup& setup, platform::Settings& settings) {
  setup.flush_to_disk = settings.get_int("disk.flush", 1, 0, 1) == 1;
  if (!setup.flush_to_disk && !setup.clock_virtual)
    settings.reject("disk.flush", "files are always put on the disk on the host clock");
  if (!settings.has("disk.mb")) return;
  std::string text = settings.get_string("disk.mb", "");
  unsigned long long free_mb = 0, total_mb = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%llu/%llu%c", &free_mb, &total_mb, &tail) != 2 ||
      free_mb > total_mb) {
    settings.reject("disk.mb", "expected FREE/TOTAL megabytes");
    return;
  }
  setup.fixed_disk_mb = platform::Machine::DiskMegabytes{free_mb, total_mb};
}

void read_file_faults(PlatformSetup& setup, platform::Settings& settings) {
  for (const std::string& key : settings.keys_with_prefix("disk.fail.")) {
    std::string text = settings.get_string(key, "");
    if (platform::FileFaults{}.add(text)) {
      setup.file_faults.push_back(std::move(text));
    } else {
      settings.reject(key, "expected 'PATTERN N eio|enospc|partial [write|open|commit|rename]'");
    }
  }
}

// The disk that loses power, for the test harness: at the Nth disk operation or at a
// machine time, whichever comes first.
void read_power_cut(PlatformSetup& setup, platform::Settings& settings) {
  const bool by_count = settings.has("disk.power_cut.after");
  const bool by_time = settings.has("disk.power_cut.at");
  if (!by_count && !by_time) {
    if (settings.has("disk.power_cut.seed"))
      settings.reject("disk.power_cut.seed", "no power cut is set (disk.power_cut.after or .at)");
    return;
  }
  PlatformSetup::PowerCut cut;
  cut.after = static_cast<uint64_t>(settings.get_int("disk.power_cut.after", 0, 1, INT64_MAX));
  cut.seed = static_cast<uint32_t>(settings.get_int("disk.power_cut.seed", 1, 0, UINT32_MAX));
  if (by_time) {
    std::string text = settings.get_string("disk.power_cut.at", "");
    cut.at = platform::parse_civil(text.c_str());
    if (!cut.at) settings.reject("disk.power_cut.at", "expected YYYY-MM-DD HH:MM:SS");
  }
  setup.power_cut = cut;
}

void read_clock(PlatformSetup& setup, platform::Settings& settings) {
  if (settings.has("clock.start")) {
    std::string text = settings.get_string("clock.start", "");
    setup.clock_start = platform::parse_civil(text.c_str());
    if (!setup.clock_start) settings.reject("clock.start", "expected YYYY-MM-DD HH:MM:SS");
  }
  setup.clock_virtual = settings.get_int("clock.virtual", 0, 0, 1) == 1;
  // The file steps the host's clock as the station sees it, so it needs the host clock.
  const std::string offset_file = settings.get_string("clock.offset_file", "");
  if (setup.clock_virtual && !offset_file.empty())
    settings.reject("clock.offset_file",
                    "the offset file steps the host clock, not clock.virtual = 1");
  setup.offset_file = setup.clock_virtual ? "" : offset_file;
}

// The clock, the disk and its faults, as the settings have them.
PlatformSetup read_platform(platform::Settings& settings) {
  PlatformSetup setup;
  read_clock(setup, settings);
  read_disk(setup, settings);
  read_file_faults(setup, settings);
  read_power_cut(setup, settings);
  return setup;
}

// Sets up the clock, the disk and its faults of a machine at power-on.
void configure_platform(platform::Machine& pc, const PlatformSetup& setup) {
  platform::set_host_offset_file(setup.offset_file);
  if (setup.clock_virtual) {
    pc.clock.use_virtual(setup.clock_start.value_or(platform::host_local_time()));
  } else {
    pc.clock.use_host(setup.clock_start);
  }
  pc.flush_to_disk = setup.flush_to_disk;
  if (setup.fixed_disk_mb) pc.fixed_disk_mb = setup.fixed_disk_mb;
  for (const std::string& fault : setup.file_faults) pc.file_faults.add(fault);
  if (!setup.power_cut) return;
  pc.power_cut_disk =
      std::make_unique<platform::PowerCutDisk>(setup.power_cut->after, setup.power_cut->seed);
  if (setup.power_cut->at)
    pc.events.schedule(*setup.power_cut->at, [&pc] { pc.power_cut_disk->cut_power(); });
}

// The EMS driver and each camera's controller board, whose CCD looks through its head.
void wire_cameras(platform::Machine& pc, StationMachine& m, platform::Settings& settings) {
  const CameraSettings cameras = read_camera_settings(settings);
  if (cameras.ems.present) {
    m.ems = std::make_unique<EmsManager>(pc, cameras.ems);
    m.ems->install();
  }
  for (int n = 0; n < 2; ++n) {
    if (!cameras.boards[n].present) continue;
    m.at200[n] = std::make_unique<At200Board>(pc, n, m.heads[n], cameras.boards[n].faults);
    m.at200[n]->ccd().set_light_source(camera_scene(cameras, m.heads[n]));
    pc.bus.attach(kPorts.at200[n], At200Board::kPorts, m.at200[n].get());
  }
}

// Settings of board N make no sense where no board model sits on COM N+1.
void reject_board_settings(platform::Settings& settings, int board, const std::string& why) {
  for (const std::string& key : settings.keys_with_prefix("afb." + std::to_string(board) + "."))
    settings.reject(key, why);
}

// The serial ports' table as the power-on self test finds it: the fitted UARTs.
SerialPortTable fitted_ports(const StationMachine& m) {
  SerialPortTable ports{};
  for (int n = 0; n < 2; ++n) ports[n] = m.uart[n] ? kPorts.com[n] : 0;
  return ports;
}

// A 16550A comes to the station with its FIFOs on, as another program left them.
void fifos_on(Uart8250& uart) { uart.write8(2, 0x01); }

// The serial link: the master interrupt controller, a UART on COM1 and COM2 with its
// camera's auxiliary board, or a host device, behind it, and the BIOS.
void wire_serial_link(platform::Machine& pc, StationMachine& m, platform::Settings& settings) {
  pc.bus.attach(kPorts.pic, Pic8259::kPorts, &m.pic);
  pc.cpu.attach_interrupt_line(&m.pic);
  for (int n = 0; n < 2; ++n) {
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
    m.uart[n] = std::make_unique<Uart8250>(pc, fifo ? UartChip::k16550A : UartChip::k16450);
    Uart8250& uart = *m.uart[n];
    if (fifo) fifos_on(uart);
    pc.bus.attach(kPorts.com[n], Uart8250::kPorts, &uart);
    uart.connect_irq(
        [&pic = m.pic, irq = kPorts.com_irq[n]](bool level) { pic.set_irq(irq, level); });
    if (!device.empty()) {
      // The station's reply wait is counted in machine time, which a virtual clock jumps
      // through idle waits: a live board answering at once would be reported dead.
      if (pc.clock.is_virtual())
        settings.reject(com + "device",
                        "a host serial device needs the host clock, not "
                        "clock.virtual = 1");
      m.bridge[n] = std::make_unique<SerialBridge>(pc, device);
      SerialBridge& bridge = *m.bridge[n];
      if (!bridge.error().empty()) settings.reject(com + "device", bridge.error());
      bridge.connect_line(&uart, uart.format());
      uart.connect_line(&bridge);
      reject_board_settings(settings, n, "its serial port is bridged to a device");
    } else {
      m.afb[n] = std::make_unique<AfbFirmware>(pc, n, m.heads[n], read_afb_settings(settings, n));
      m.afb[n]->connect_line(&uart);
      uart.connect_line(m.afb[n].get());
    }
  }
  install_pc_bios(pc, fitted_ports(m));
}

// The display adapter's sequencer, DAC and video BIOS.
void wire_display(platform::Machine& pc, StationMachine& m, platform::Settings& settings) {
  const VbeConfig config = read_vbe_config(settings);
  m.display = std::make_unique<DisplayAdapter>(pc, config, read_window_allowed(settings));
  DisplayAdapter& adapter = *m.display;
  pc.bus.attach(kPorts.vga_sequencer, VgaSequencer::kPorts, &adapter.sequencer);
  pc.bus.attach(kPorts.vga_dac, VgaDac::kPorts, &adapter.dac);
  pc.services.install(kPorts.video_bios, [&adapter](platform::Regs& r) { adapter.bios.call(r); });
}

}  // namespace

bool can_power_on_reset(const StationMachine& m) { return !m.bridge[0] && !m.bridge[1]; }

void power_on_reset(StationMachine& m) {
  platform::Machine& pc = platform::machine();
  pc.power_on_reset();
  configure_platform(pc, m.platform_setup);
  m.pulse_port.power_on_reset();
  if (m.ems) {
    m.ems->power_on_reset();
    m.ems->install();
  }
  for (auto& board : m.at200)
    if (board) board->power_on_reset();
  // The UARTs drop their interrupt lines before the controller comes up with none raised.
  for (auto& uart : m.uart)
    if (uart) uart->power_on_reset();
  m.pic.power_on_reset();
  for (int n = 0; n < 2; ++n) {
    if (!m.uart[n]) continue;
    if (m.uart[n]->chip() == UartChip::k16550A) fifos_on(*m.uart[n]);
    if (m.afb[n]) m.afb[n]->power_on_reset();  // and the camera head it drives
  }
  install_pc_bios(pc, fitted_ports(m));
  m.display->power_on_reset();
}

BuiltMachine build_station_machine(platform::Settings& settings) {
  platform::Machine& pc = platform::replace_machine();
  PlatformSetup setup = read_platform(settings);
  configure_platform(pc, setup);
  StationMachine& m = pc.own<StationMachine>();
  m.platform_setup = std::move(setup);
  pc.bus.attach(kPorts.pulse, PulsePort::kPorts, &m.pulse_port);
  wire_cameras(pc, m, settings);
  wire_serial_link(pc, m, settings);
  wire_display(pc, m, settings);
  configure_sky(settings);
  auto problem = settings.check();
  return BuiltMachine{m, problem ? *problem : std::string()};
}

StationMachine& build_station_machine_from_environment() {
  platform::Settings settings;
  if (auto path = platform::dos_getenv("QX_SIM"); path && !path->empty()) settings.load_file(*path);
  BuiltMachine built = build_station_machine(settings);
  if (!built.problem.empty()) {
    platform::con_printf("%s\n", built.problem.c_str());
    platform::exit_program(255);
  }
  return built.machine;
}

}  // namespace sim
