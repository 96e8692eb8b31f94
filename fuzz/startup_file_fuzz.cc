// Fuzz target: the startup-file reader on arbitrary files, in qx and in qxb. The station
// is set up as start-up has it when the reader runs (cameras enabled with their record
// defaults, directories, the daily data file open), without the camera boards, which the
// reader never reaches; a fatal error ends the run through the station's shutdown.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "camera/cameras.h"
#include "fuzz/station_harness.h"
#include "interp/program.h"
#include "station/data_file.h"
#include "station/date_time.h"
#include "station/directories.h"
#include "station/startup.h"
#include "station/startup_file.h"

namespace {

void read_as_startup_does(const qx_fuzz::StationRun& run) {
  qx_fuzz::build_machine(run);
  station::read_date_now();
  station::read_time_now();
  for (camera::CameraSlot& slot : camera::camera_slots) slot.misc.cam_enable = 3;
  for (int n : {1, 0}) {
    camera::select_camera(n);
    camera::set_record_defaults();
  }
  station::read_directories();
  station::open_data_file();
  station::read_startup_file(station::directories.files + "QX_START.DAT", station::shutdown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (qx_fuzz::leaves_scratch(input)) return 0;
  qx_fuzz::StationRun run;
  // The reader meets neither the boards, EMS nor the serial ports, and little video memory.
  run.sim_settings =
      "at200.0.present = 0\nat200.1.present = 0\nems.present = 0\ncom.0.present = 0\n"
      "com.1.present = 0\nvbe.memory_kb = 64\n";
  run.files = {{"QX_START.DAT", std::string(input)}};
  for (interp::Program program : {interp::Program::kQx, interp::Program::kQxb}) {
    run.program = program;
    qx_fuzz::run_guarded(run, [&run] { read_as_startup_does(run); });
  }
  return 0;
}
