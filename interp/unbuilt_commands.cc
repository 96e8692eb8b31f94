// Device commands whose subsystems are not in this build yet: each reports that it is
// not available, so a script that uses one goes on with its next statement.
#include "afb/afb_commands.h"
#include "display/view_command.h"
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

// Auxiliary board link.
QX_UNBUILT(afb, sel)
QX_UNBUILT(afb, sfw)
QX_UNBUILT(afb, camid)
QX_UNBUILT(afb, rfw)
QX_UNBUILT(afb, tei)
QX_UNBUILT(afb, tee)
QX_UNBUILT(afb, td)
QX_UNBUILT(afb, tcf)
QX_UNBUILT(afb, tfw)
QX_UNBUILT(afb, heater)
QX_UNBUILT(afb, acpower)
QX_UNBUILT(afb, plus5)
QX_UNBUILT(afb, plus15)
QX_UNBUILT(afb, minus15)
QX_UNBUILT(afb, stat)
QX_UNBUILT(afb, fstat)
QX_UNBUILT(afb, afbx)

// Image files.
QX_UNBUILT(image, wthd)
QX_UNBUILT(image, bin4x4)

// Image view.
QX_UNBUILT(display, view)
