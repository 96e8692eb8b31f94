// The graphics screen shown live in a window on the host's display (SDL2), whose keyboard
// types at the station console as a PC keyboard would: arrows as 0,4Bh / 0,4Dh (and Up,
// Down, Home, End, Delete as the console gives them), Esc 27, Enter '\r', Backspace 8,
// Ctrl+letter its control code, Ctrl-C the console interrupt, typed characters as they are.
#pragma once

#include <deque>
#include <memory>

#include "sim/screen_picture.h"

namespace sim {

class LiveWindow {
 public:
  virtual ~LiveWindow() = default;
  // Shows the window (again) with `picture`.
  virtual void show(const ScreenPicture& picture) = 0;
  virtual void hide() = 0;
  // Handles the window's events (redraws, closing, keys); keys are kept for take_keys.
  virtual void pump() = 0;
  // pump(), then moves the keys typed so far to the end of `keys`.
  virtual void take_keys(std::deque<int>& keys) = 0;
};

// A window, or nullptr when the host has no display (neither DISPLAY nor WAYLAND_DISPLAY
// set), SDL cannot start, or the program was built without SDL. Without a display,
// nothing of SDL is touched.
std::unique_ptr<LiveWindow> open_live_window();

}  // namespace sim
