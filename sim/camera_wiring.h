// Puts the camera hardware into the simulated PC from its QX_SIM settings: the EMS driver
// (ems.present, ems.version, ems.frame, ems.pages, ems.map_us), each camera's controller
// board at its I/O base (at200.N.present, at200.N.dsp), and what the cameras' CCDs look at
// (sky.scene: the sky of sim/sky/sky_config.h through each camera's filter, or the plain test
// scene). Tests reach the models through the lookups.
#pragma once

#include "platform/machine.h"
#include "platform/settings.h"
#include "sim/at200_board.h"
#include "sim/ems_manager.h"

namespace sim {

void wire_camera_hardware(platform::Machine& machine, platform::Settings& settings);

// The models of the machine wired last (build_station_machine); nullptr when absent.
EmsManager* installed_ems();
At200Board* installed_at200(int camera);

}  // namespace sim
