// The built-in table of CCD types. Row kInstalledCcd (the TH 7895B) is the CCD both
// cameras carry: start-up configures them from it, and the clear script takes its
// pre-scan and overscan counts from it directly.
#pragma once

#include "camera/camera_records.h"

namespace camera {

constexpr int kCcdTableRows = 12;
constexpr int kInstalledCcd = 4;

extern const CcdGeometry ccd_table[kCcdTableRows];

}  // namespace camera
