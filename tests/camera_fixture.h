// A fixture for camera and image-memory tests: the in-process station with both cameras
// started as the station starts them (EMS checks, then camera 1 and camera 0 enabled,
// selected and started), and a quiet, predictable CCD when a test asks for one.
#pragma once

#include <cstdint>
#include <string>

#include "tests/station_fixture.h"

namespace qx_test {

class CameraTest : public StationTest {
 protected:
  void SetUp() override;

  // Rebuilds the machine from `settings` and starts both cameras; camera 0 is current.
  void start_cameras(const std::string& settings = "");

  // Round figures for exact values: bias 400 ADU, 8 e- per ADU at gain 1 and 2 at gain 4,
  // no noise and no dark current.
  static sim::CcdElectronics quiet_electronics();
  // Camera n's CCD with the quiet electronics, lit by `rate_of(line, column)` e-/s.
  void use_quiet_ccd(int camera, float (*rate_of)(int line, int column));

  // Moves machine time on (as an idle station would) until the DSP is idle, or `limit`.
  void wait_until_dsp_idle(platform::MicroTime limit = 120 * platform::kMicrosPerSecond);

  sim::At200Board& board(int camera) { return *hardware().at200[camera]; }
  sim::EmsManager& ems() { return *hardware().ems; }
};

}  // namespace qx_test
