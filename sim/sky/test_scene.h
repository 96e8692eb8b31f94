// A plain scene for tests that want exact values (QX_SIM sky.scene = test): the lens's
// image circle, evenly lit and brighter toward the lines far from the serial register,
// dark outside.
#pragma once

#include "platform/clock.h"

namespace sim {

// A LightSource (sim/ccd_model.h): e-/s per pixel, index line * 512 + column.
void test_scene(platform::MicroTime t, int camera, float* rate);

}  // namespace sim
