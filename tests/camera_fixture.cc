// Camera test fixture.
#include "tests/camera_fixture.h"

#include "camera/at200.h"
#include "camera/camera_startup.h"
#include "camera/cameras.h"
#include "image/ems.h"
#include "platform/machine.h"
#include "tests/test_clock.h"

namespace qx_test {

// Rebuilds the simulated machine and takes both cameras through their start-up, after which a test
// can swap in a noiseless CCD with known light or let machine time run until the DSP is idle.
void CameraTest::SetUp() {
  StationTest::SetUp();
  start_cameras();
}

void CameraTest::start_cameras(const std::string& settings) {
  build_machine(settings);
  camera::reset_camera_slots();
  image::ems_startup_checks();
  for (camera::CameraSlot& slot : camera::camera_slots) slot.misc.cam_enable = 3;
  // Camera 0 comes last so that it stays selected.
  for (int n : {1, 0}) {
    camera::select_camera(n);
    camera::camera_startup();
  }
  // Takes the start-up messages away, so that they do not mix with a test's own output.
  take_output();
}

sim::CcdElectronics CameraTest::quiet_electronics() {
  sim::CcdElectronics e;
  e.bias_adu = 400;
  e.electrons_per_adu[0] = 8;
  e.electrons_per_adu[1] = 2;
  e.dark_factor = 0;
  e.noise = false;
  return e;
}

void CameraTest::use_quiet_ccd(int camera, float (*rate_of)(int line, int column)) {
  sim::CcdModel& ccd = board(camera).ccd();
  ccd.electronics() = quiet_electronics();
  ccd.set_light_source([rate_of](platform::MicroTime, int, float* rate) {
    for (int line = 0; line < sim::CcdModel::kLines; ++line)
      for (int column = 0; column < sim::CcdModel::kColumns; ++column)
        rate[line * sim::CcdModel::kColumns + column] = rate_of(line, column);
  });
}

void CameraTest::wait_until_dsp_idle(platform::MicroTime limit) {
  run_until([] { return !camera::dsp_busy(); }, limit);
}

}  // namespace qx_test
