// What the boards of one camera share physically: the filter wheel in front of the CCD
// (turned by the auxiliary board, looked through by the CCD) and the CCD's temperature
// (measured by the auxiliary board, raising the CCD's dark current). One head per camera
// on the current machine.
#pragma once

namespace sim {

struct CameraHead {
  int filter_position = 0;          // 0..4 where the wheel stands; -1 while it turns
  double ccd_temperature_c = -30.0;  // the cooled CCD
};

// Camera 0 or 1 of the current machine (reset when the machine is rebuilt).
CameraHead& camera_head(int camera);
void reset_camera_heads();

}  // namespace sim
