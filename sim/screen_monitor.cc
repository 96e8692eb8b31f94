// Picture change detection, the PNG file, the terminal's alternate screen, the window.
#include "sim/screen_monitor.h"

#include <unistd.h>

#include <filesystem>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dos_file.h"
#include "platform/program_exit.h"
#include "platform/terminal.h"

namespace sim {

namespace {

// Turns the adapter's calls and timed machine events into picture files, terminal switches and
// window updates. Touches, repeated scans and mode sets lead to schedule_write(), whose event runs
// write_if_changed(); flush() takes the same step at once. That step captures and writes only when
// the adapter no longer matches the last picture written since power-on. At most one write and one
// scan are pending, their ids held in the two optionals, and graphics_ is true just while the
// picture is watched.
constexpr char kDefaultPictureName[] = "QX_SCREEN.PNG";

}  // namespace

ScreenMonitor::ScreenMonitor(platform::Machine& machine, const VbeBios& bios, const VgaDac& dac,
                             const VgaSequencer& sequencer, bool window_allowed)
    : machine_(machine),
      bios_(bios),
      dac_(dac),
      sequencer_(sequencer),
      window_allowed_(window_allowed),
      exit_step_(platform::at_program_exit([this] { close_at_program_end(); })) {}

// The exit step, the events and the key source all call back into this object, so each is
// withdrawn before the members go.
ScreenMonitor::~ScreenMonitor() {
  platform::cancel_program_exit(exit_step_);
  if (pending_write_) machine_.events.cancel(*pending_write_);
  if (next_scan_) machine_.events.cancel(*next_scan_);
  if (window_) platform::console().set_key_source({});
}

void ScreenMonitor::power_on_reset() {
  platform::cancel_program_exit(exit_step_);
  for (auto* event : {&pending_write_, &next_scan_}) {
    if (*event) machine_.events.cancel(**event);
    // The id must be emptied as well as cancelled: schedule_write() does nothing while
    // pending_write_ holds one, so a stale id would stop later writes.
    event->reset();
  }
  graphics_ = false;
  written_since_power_on_ = false;
  pictures_written_ = 0;
  write_failure_reported_ = false;
  announce_on_terminal(false);
  // The key source reads through window_, so it is removed before the window is destroyed.
  if (window_) platform::console().set_key_source({});
  window_.reset();
  window_tried_ = false;
  exit_step_ = platform::at_program_exit([this] { close_at_program_end(); });
}

std::string ScreenMonitor::picture_path() {
  std::string dos_path;
  if (auto screen = platform::dos_getenv("QX_SCREEN"); screen && !screen->empty()) {
    dos_path = *screen;
  } else {
    auto log = platform::dos_getenv("QX_LOG");
    // QX_LOG gets a backslash before the name: C:\LOGS gives C:\LOGS\QX_SCREEN.PNG. Without QX_LOG
    // the bare name is used.
    dos_path = (log ? *log + "\\" : std::string()) + kDefaultPictureName;
  }
  return platform::dos_host_path(dos_path);
}

void ScreenMonitor::picture_touched() {
  if (graphics_) schedule_write();
}

void ScreenMonitor::mode_set(uint16_t mode) {
  if (mode == kVbeMode640x480) {
    enter_graphics();
  } else if (graphics_) {
    leave_graphics();
  }
}

void ScreenMonitor::flush() {
  if (!graphics_) return;
  if (pending_write_) machine_.events.cancel(*pending_write_);
  pending_write_.reset();
  write_if_changed();
}

void ScreenMonitor::enter_graphics() {
  schedule_write();  // the mode set cleared the screen and loaded the palette
  // A graphics mode set while already in graphics stops here; going on would start a second chain
  // of scans, and next_scan_ can hold only one id.
  if (graphics_) return;
  graphics_ = true;
  next_scan_ = machine_.events.schedule(machine_.clock.now() + kPictureScan, [this] { scan(); });
  announce_on_terminal(true);
  if (window_allowed_ && !window_tried_) {
    window_tried_ = true;
    window_ = open_live_window();
    if (window_)
      platform::console().set_key_source(
          [this](std::deque<int>& keys) { window_->take_keys(keys); });
  }
  if (window_) window_->show(capture_picture(bios_, dac_, sequencer_));
}

// The picture up to the mode set was flushed before it; what the mode set itself did to
// memory and palette is no longer shown.
void ScreenMonitor::leave_graphics() {
  graphics_ = false;
  for (auto* event : {&pending_write_, &next_scan_}) {
    if (*event) machine_.events.cancel(**event);
    event->reset();
  }
  // Hidden rather than closed: window_tried_ stays set, so the next graphics mode has to find this
  // window again.
  if (window_) window_->hide();
  announce_on_terminal(false);
}

void ScreenMonitor::schedule_write() {
  // The first change fixes the time and later ones do not move it: changes at 0 and at 200,000
  // both go out at 250,000, so steady drawing cannot put the write off for ever.
  if (pending_write_) return;
  pending_write_ = machine_.events.schedule(machine_.clock.now() + kPictureSettle, [this] {
    pending_write_.reset();
    write_if_changed();
  });
}

const ScreenPicture* ScreenMonitor::shown() const {
  // png_writer_ keeps its pictures over a power-on; without the flag, an equal first screen would
  // count as already written and its file would not be made.
  return written_since_power_on_ ? png_writer_.last_written() : nullptr;
}

void ScreenMonitor::write_if_changed() {
  if (const ScreenPicture* last = shown(); last && still_shown(*last, bios_, dac_, sequencer_))
    return;
  ScreenPicture picture = capture_picture(bios_, dac_, sequencer_);
  if (window_) window_->show(picture);
  std::string path = picture_path(), error;
  if (!png_writer_.write(std::move(picture), path, error)) {
    if (!write_failure_reported_)
      platform::con_eprintf("QX graphics screen: cannot write %s: %s\n", path.c_str(),
                            error.c_str());
    // The last written picture stays as it was, so the scan still sees a difference and schedules
    // another try; the message comes again only after a success has cleared this flag.
    write_failure_reported_ = true;
    return;  // tried again at the next change or scan
  }
  write_failure_reported_ = false;
  written_since_power_on_ = true;
  ++pictures_written_;
}

void ScreenMonitor::scan() {
  // Each scan books the next. A direct memory write just after one scan waits up to 500,000 for
  // the next, then 250,000 for the file.
  next_scan_ = machine_.events.schedule(machine_.clock.now() + kPictureScan, [this] { scan(); });
  if (window_) window_->pump();
  if (pending_write_) return;
  if (const ScreenPicture* last = shown(); !last || !still_shown(*last, bios_, dac_, sequencer_))
    schedule_write();
}

void ScreenMonitor::announce_on_terminal(bool graphics) {
  FILE* out = platform::console().out();
  if (graphics == alternate_screen_ || !isatty(fileno(out))) return;
  alternate_screen_ = graphics;
  if (graphics) {
    // Noted before the terminal switches, so that a signal arriving meanwhile restores it.
    platform::terminal_note_alternate_screen(fileno(out), true);
    std::error_code ec;
    std::filesystem::path where = std::filesystem::absolute(picture_path(), ec);
    std::fprintf(
        out,
        "\x1b[?1049h\x1b[H\x1b[2JQX graphics screen: %s  (Left arrow returns to the console)\n",
        where.c_str());
  } else {
    std::fputs("\x1b[?1049l", out);
  }
  std::fflush(out);
  // Noted only after the switch back has been flushed, so a signal before that still restores the
  // terminal.
  if (!graphics) platform::terminal_note_alternate_screen(fileno(out), false);
}

void ScreenMonitor::close_at_program_end() {
  flush();
  announce_on_terminal(false);
  if (window_) platform::console().set_key_source({});
  window_.reset();
}

}  // namespace sim
