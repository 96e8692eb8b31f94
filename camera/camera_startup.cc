// Camera start-up sequence.
#include "camera/camera_startup.h"

#include "afb/afb_tables.h"
#include "camera/at200.h"
#include "camera/cameras.h"
#include "camera/dsp_programs.h"
#include "camera/fatal_stop.h"
#include "image/ems.h"
#include "station/sample_history.h"

namespace camera {

namespace {
// Takes the current camera from an empty slot to an idle controller running the start-up program,
// ending the program if the load or the DSP fails.
constexpr int kStartupSpeed = 2;  // 200 KHz
}

void camera_startup() {
  image::allocate_camera_buffer();
  set_record_defaults();
  // Every register access below goes through this port.
  at200_base = kAt200Base[current.number];
  dsp_host_command(kHostInit);
  DspProgram program = dsp_program(kStartupSpeed);
  if (dsp_load_program(program.bytes, program.size) == 0)
    fatal_stop(1, "ERROR: Unable to load program into AT200 at addr %X\n", at200_base);
  // The load checks only the image's length, so a dead board or damaged program shows up here.
  if (!wait_dsp_idle())
    fatal_stop(2, "AT200 at addr %X is unresponsive or missing.  Unable to proceed.\n", at200_base);
  afb::clear_afb_tables();
  station::clear_sample_history();
}

}  // namespace camera
