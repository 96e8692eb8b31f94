// Device commands whose subsystems are not in this build yet: each reports that it is
// not available, so a script that uses one goes on with its next statement.
#include "camera/camera_commands.h"
#include "interp/report.h"

namespace {
interp::Position not_built(const char* name, interp::Position p) {
  interp::report_msg(interp::kError, "ERROR: '%s' is not available in this build.\n", name);
  return p;
}
}  // namespace

#define QX_UNBUILT(ns, name) \
  interp::Position ns::cmd_##name(interp::Position p) { return not_built(#name, p); }

// Camera set-up, exposure and readout.
QX_UNBUILT(camera, cfifo)
QX_UNBUILT(camera, fccd)
QX_UNBUILT(camera, gain)
QX_UNBUILT(camera, pb)
QX_UNBUILT(camera, pre)
QX_UNBUILT(camera, rm)
QX_UNBUILT(camera, roi)
QX_UNBUILT(camera, rr)
QX_UNBUILT(camera, sb)
QX_UNBUILT(camera, sh)
QX_UNBUILT(camera, opmode)
QX_UNBUILT(camera, compress)
QX_UNBUILT(camera, type)
QX_UNBUILT(camera, scale)
QX_UNBUILT(camera, expose)
QX_UNBUILT(camera, tp)
QX_UNBUILT(camera, rd)
