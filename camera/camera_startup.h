// The start-up sequence of one camera: its EMS buffer, its record defaults, the 200 KHz
// DSP program in its controller, and the clearing of the auxiliary-board tables and
// sample histories that the startup file then fills.
#pragma once

namespace camera {

// For the current camera (selected by the caller). Ends the program when EMS has no
// room (status 255), the program is refused (1) or the DSP never becomes idle (2).
void camera_startup();

}  // namespace camera
