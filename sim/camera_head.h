// What the boards of one camera share physically: the filter wheel in front of the CCD
// (turned by the auxiliary board, looked through by the CCD) and the CCD's temperature
// (measured by the auxiliary board, raising the CCD's dark current). The station machine
// holds one head per camera; the boards of that camera keep a reference to it.
#pragma once

namespace sim {

struct CameraHead {
  int filter_position = 0;           // 0..4 where the wheel stands; -1 while it turns
  double ccd_temperature_c = -30.0;  // the cooled CCD
};

}  // namespace sim
