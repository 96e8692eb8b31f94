// The camera hardware's QX_SIM keys: the EMS driver (ems.present, ems.version, ems.frame,
// ems.pages, ems.map_us, ems.fail_map), each camera's controller board (at200.N.present,
// at200.N.dsp, at200.N.readout_stops), and what the cameras' CCDs look at (sky.scene: the sky
// of sim/sky/sky_config.h through the filter the camera head stands at, or the plain test
// scene). Bad values are recorded in the settings and give way to the defaults.
#pragma once

#include "platform/settings.h"
#include "sim/camera_head.h"
#include "sim/ccd_model.h"
#include "sim/dsp_firmware.h"
#include "sim/ems_manager.h"

namespace sim {

struct BoardSettings {
  bool present = true;  // false: an empty slot
  DspFaults faults;
};

struct CameraSettings {
  EmsConfig ems;
  BoardSettings boards[2];
  bool test_scene = false;  // the plain scene of exact values instead of the sky
};

CameraSettings read_camera_settings(platform::Settings& settings);

// What a camera's CCD sees: the test scene, or the sky through the filter `head`
// stands at (`head` outlives the light source).
LightSource camera_scene(const CameraSettings& cameras, const CameraHead& head);

}  // namespace sim
