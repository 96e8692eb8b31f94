// The monitor on the simulated display adapter: how the graphics screen reaches the user.
// While the adapter is in mode 0x101, each change of the picture is written, a short
// machine time after it first shows, as a PNG file: QX_SCREEN, by default "QX_SCREEN.PNG"
// in the QX_LOG directory (DOS paths). A terminal on standard output switches to its
// alternate screen with a line naming the file, and back when text mode returns. Where
// the host has a display, a window shows the picture live and types at the console.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/events.h"
#include "platform/machine.h"
#include "sim/live_window.h"
#include "sim/screen_picture.h"

namespace sim {

// Machine time from the first change to the write: long enough for a whole drawing (the
// view screen) to go out as one picture.
constexpr platform::MicroTime kPictureSettle = 250'000;
// How often the picture is compared while nothing announces a change (the station writes
// video memory directly, which no device sees).
constexpr platform::MicroTime kPictureScan = 500'000;

class ScreenMonitor {
 public:
  // `window_allowed` false: never opens a live window.
  ScreenMonitor(platform::Machine& machine, const VbeBios& bios, const VgaDac& dac,
                const VgaSequencer& sequencer, bool window_allowed);
  ~ScreenMonitor();
  ScreenMonitor(const ScreenMonitor&) = delete;
  ScreenMonitor& operator=(const ScreenMonitor&) = delete;

  // From the adapter: something that may change the picture happened.
  void picture_touched();
  // From the adapter: a mode was set.
  void mode_set(uint16_t mode);
  // In graphics mode, writes the picture now if it changed since the last write (the
  // adapter calls it before a mode set; it also runs at program end).
  void flush();

  // Back to the state the constructor left: in text mode, no picture shown or due, the
  // live window closed, its closing step at program end registered again.
  void power_on_reset();

  int pictures_written() const { return pictures_written_; }

  // Host path of the picture file, from QX_SCREEN or QX_LOG as they are now.
  static std::string picture_path();

 private:
  void enter_graphics();
  void leave_graphics();
  void schedule_write();
  void write_if_changed();
  // The picture last written since the power-on, if any.
  const ScreenPicture* shown() const;
  void scan();
  void announce_on_terminal(bool graphics);
  void close_at_program_end();

  platform::Machine& machine_;
  const VbeBios& bios_;
  const VgaDac& dac_;
  const VgaSequencer& sequencer_;
  bool window_allowed_;
  int exit_step_;  // closes this monitor at program end

  bool graphics_ = false;
  std::optional<platform::EventId> pending_write_;
  std::optional<platform::EventId> next_scan_;
  // Keeps the last picture written with its PNG bytes, also over a power-on: a started
  // station shows the same first screen again, and its file is then not encoded anew.
  PicturePngWriter png_writer_;
  bool written_since_power_on_ = false;  // png_writer_'s last picture is this start's
  int pictures_written_ = 0;
  bool write_failure_reported_ = false;
  bool alternate_screen_ = false;
  bool window_tried_ = false;
  std::unique_ptr<LiveWindow> window_;
};

}  // namespace sim
