// When an exposure of a camera starts, as its records tell it: the start stamp (exp_date,
// exp_time) and the time by which it should be over, which bounds rd's wait. A controller
// still busy with an earlier script keeps the command to run the exposure pending and
// starts the exposure once that script ends; the stamp then moves to that moment, as the
// idle routine sees it come.
#pragma once

namespace camera {

// The current camera's exposure starts now: its stamp (expose, before the controller is
// told anything).
void stamp_exposure_start();

// expose has given the current camera's controller the command to run the exposure script:
// books when the exposure should be over (after one that the controller still works on),
// and notes whether the controller has yet to take the command.
void exposure_handed_over();

// Every exposure whose run command its controller has taken since the last look started
// then: its stamp moves to now. The idle routine calls it at each pass.
void note_delayed_exposure_starts();

}  // namespace camera
