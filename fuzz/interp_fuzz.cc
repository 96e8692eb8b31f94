// Fuzz target: keys typed at the console of a started station, through the main loop (line
// reader, lexer, parser, executor, every command with the simulated station's models as the
// devices). The first byte chooses the program (bit 0: qxb) and the startup file (bit 1:
// logs, quick-look files and short housekeeping intervals); the rest are the keys, and
// their end is Ctrl-Z.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/station_harness.h"
#include "interp/main_loop.h"

namespace {

// qxb knows no -qlook.
constexpr char kQuickLook[] = "-qlook 1 1\n";
constexpr char kBusyStartup[] =
    "-log -temperature_log -display -interval 1 3 -location \"fuzz ridge\"\n"
    "-site 69.65 18.96 100 -utc_offset 1\n"
    "-camera 1 2 -filter 0 clear -filter 1 5577 -lens fish -operator qx\n"
    "-camera 0 1 -filter 2 6300 -azimuth north\n"
    "-afb 0 0 -tei 500 -300 -plus5 200 -afb 1 1 -td 100 0\n";

// Scripts that a line can run.
constexpr char kScriptA[] = "print 1\nbeep ! a remark\ndo i 1 3 print i\n";
constexpr char kScriptB[] = "xeq a\nsel 1 rfw tei sel 0 stat\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty() || qx_fuzz::leaves_scratch(input)) return 0;
  qx_fuzz::StationRun run;
  uint8_t choice = data[0];
  run.program = choice & 1 ? interp::Program::kQxb : interp::Program::kQx;
  std::string startup;
  if (choice & 2) startup = std::string(choice & 1 ? "" : kQuickLook) + kBusyStartup;
  run.files = {{"QX_START.DAT", startup}, {"a", kScriptA}, {"b", kScriptB}};
  run.keys = input.substr(1);
  // The plain test scene: the station meets the same exposures and files, and a run does
  // not spend most of its time rendering the aurora for the shutter.
  run.sim_settings = "sky.scene = test\n";
  qx_fuzz::run_guarded(run, [&run] {
    qx_fuzz::start_station(run);
    interp::main_loop();
  });
  return 0;
}
