// Device commands whose subsystems are not in this build yet: each reports that it is
// not available, so a script that uses one goes on with its next statement.
#include "image/image_commands.h"
#include "interp/report.h"

namespace {
interp::Position not_built(const char* name, interp::Position p) {
  interp::report_msg(interp::kError, "ERROR: '%s' is not available in this build.\n", name);
  return p;
}
}  // namespace

#define QX_UNBUILT(ns, name) \
  interp::Position ns::cmd_##name(interp::Position p) { return not_built(#name, p); }

// Image files.
QX_UNBUILT(image, wthd)
QX_UNBUILT(image, bin4x4)
