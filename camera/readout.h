// The readout of the current camera (command rd): the wait for its exposure to end, the
// transfer of its CCD into the camera's EMS buffer, and the header snapshot that the file
// writer works from. In qxb each readout also copies the daily data block into
// station::readout_data_record for the file writer.
#pragma once

#include "camera/controller_wait.h"
#include "platform/clock.h"

namespace camera {
// How long rd waits for the first word of a readout: 1048575 polls of the FIFO status, at
// about 1 us each on the ISA bus (a second).
constexpr platform::MicroTime kFirstWordBound = 1'048'575;

}  // namespace camera
