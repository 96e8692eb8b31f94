// Wiring of the simulated station: clock settings and device models.
#include "sim/station_machine.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "sim/camera_head.h"
#include "sim/camera_wiring.h"
#include "sim/pulse_port.h"
#include "sim/sky_config.h"

namespace sim {

namespace {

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
      settings.reject(key, "expected 'PATTERN N eio' or 'PATTERN N enospc'");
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

}  // namespace

std::string build_station_machine(platform::Settings& settings) {
  platform::Machine& m = platform::replace_machine();
  configure_clock(m, settings);
  configure_disk(m, settings);
  configure_file_faults(m, settings);
  reset_camera_heads();
  install_pulse_port();
  configure_sky(settings);
  wire_camera_hardware(m, settings);
  auto problem = settings.check();
  return problem ? *problem : std::string();
}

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
