// The machine clock: the one time base of the station and of every device model.
// It either follows the host clock (optionally shifted to start at a set local date
// and time) or is virtual: it then moves only when told, so tests are repeatable. On the
// host clock, machine time runs on the host's monotonic clock and the PC's date and time
// on its real-time clock, whose steps are noted.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/clock_step.h"
#include "platform/micro_time.h"

namespace platform {

// The station PC's processor never stopped; a host process is switched out now and then.
// On a host clock, a gap between two platform calls longer than this (while the station
// is busy, not waiting) is time the host took away: it does not pass on the machine, so
// a readout in progress does not see its FIFO overrun meanwhile. Every idle wait brings
// the machine back to the host's time.
constexpr MicroTime kLostTimeThreshold = 2'000;

class MachineClock {
 public:
  MachineClock() { use_host(); }  // follows the host clock until told otherwise
  // Follows the host clock; with `start`, the clock reads `start` now and runs on.
  void use_host(std::optional<MicroTime> start = std::nullopt);
  // Virtual: reads `start` and moves only through advance()/advance_to().
  void use_virtual(MicroTime start);

  bool is_virtual() const { return virtual_; }
  // Machine time, which device timing and every measured wait count in: on a host clock
  // the host's monotonic time as of the latest platform call (the machine samples the host
  // once per call, so nothing inside one call sees time jump). It never steps.
  MicroTime now() const { return virtual_ ? virtual_now_ : host_now_; }
  // The date and time of the PC's clock, which DOS reports: on a host clock the host's
  // real-time clock as of the latest platform call, steps included; on a virtual clock now().
  MicroTime wall_now() const { return virtual_ ? virtual_now_ : wall_now_; }
  // The host clock's steps so far, added up (0 on a virtual clock).
  MicroTime stepped() const { return stepped_; }
  // The steps not yet taken, oldest first (at most kKeptSteps of them).
  std::vector<ClockStep> take_steps();

  // Virtual mode only (no effect on a host clock): move forward, never back.
  void advance(MicroTime delta) {  // inline: every platform call moves it
    if (virtual_ && delta > 0) virtual_now_ += delta;
  }
  void advance_to(MicroTime when);

  // Host mode: a platform call happens now (see kLostTimeThreshold).
  void note_call();
  // Host mode: the machine catches up with the host clock (the station waited idle).
  void resync();

  static constexpr size_t kKeptSteps = 64;

 private:
  // Host mode: samples the host's real-time clock against `monotonic`.
  void sample_wall(MicroTime monotonic);

  bool virtual_ = false;
  MicroTime offset_ = 0;     // host mode: added to the host's local time
  MicroTime origin_ = 0;     // host mode: machine time less the host's monotonic time
  MicroTime lost_ = 0;       // host mode: time taken away by the host since the last resync
  MicroTime last_call_ = 0;  // host mode: monotonic time of the last platform call
  MicroTime host_now_ = 0;   // host mode: machine time as of the last platform call
  MicroTime wall_now_ = 0;   // host mode: the PC's clock as of the last platform call
  MicroTime stepped_ = 0;    // host mode: the steps so far, added up
  ClockStepDetector steps_seen_;
  std::vector<ClockStep> steps_;  // host mode: not yet taken
  MicroTime virtual_now_ = 0;     // virtual mode: the current time
};

// Broken-down local time of a MicroTime.
struct CivilTime {
  int year, month, day, day_of_week;  // month 1..12, day 1..31, day_of_week 0 = Sunday
  int hour, minute, second, hundredths;
};
CivilTime to_civil(MicroTime t);
MicroTime from_civil(int year, int month, int day, int hour, int minute, int second);
// The same for a real date and time only; nullopt for 2026-02-30, 24:00:00 and the like.
std::optional<MicroTime> from_civil_checked(int year, int month, int day, int hour, int minute,
                                            int second);

// Parses "YYYY-MM-DD HH:MM:SS"; nullopt when malformed or not a real date.
std::optional<MicroTime> parse_civil(const char* text);

}  // namespace platform
