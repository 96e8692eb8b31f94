// Wiring of the simulated station: clock settings and device models.
#include "sim/station_machine.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "sim/camera_head.h"
#include "sim/sky_config.h"

namespace sim {

namespace {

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
  reset_camera_heads();
  configure_sky(settings);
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
