// Camera heads of the simulated station.
#include "sim/camera_head.h"

namespace sim {

namespace {
CameraHead g_heads[2];
}

CameraHead& camera_head(int camera) { return g_heads[camera & 1]; }

void reset_camera_heads() {
  g_heads[0] = CameraHead{};
  g_heads[1] = CameraHead{};
}

}  // namespace sim
