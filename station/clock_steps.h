// The station's notes of the host clock's steps: each one gets a line in the command log,
// "Clock stepped by +3600 s at 21:07:45" (the time on the stepped clock), and is counted
// in the status file.
#pragma once

namespace station {

// Each pass of the idle routine, before it reads the date and time: notes the steps
// seen since the last pass.
void note_clock_steps();

}  // namespace station
