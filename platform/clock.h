// The machine clock: the one time base of the station and of every device model.
// It either follows the host clock (optionally shifted to start at a set local date
// and time) or is virtual: it then moves only when told, so tests are repeatable.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Microseconds of local wall-clock time since 1970-01-01 00:00:00, as the PC's
// real-time clock would show it (no time zone arithmetic is ever needed on it).
using MicroTime = int64_t;

constexpr MicroTime kMicrosPerSecond = 1'000'000;

// The station PC's processor never stopped; a host process is switched out now and then.
// On a host clock, a gap between two platform calls longer than this (while the station
// is busy, not waiting) is time the host took away: it does not pass on the machine, so
// a readout in progress does not see its FIFO overrun meanwhile. Every idle wait brings
// the machine back to the host's time.
constexpr MicroTime kLostTimeThreshold = 2'000;

class MachineClock {
 public:
  MachineClock() { resync(); }  // follows the host clock until told otherwise
  // Follows the host clock; with `start`, the clock reads `start` now and runs on.
  void use_host(std::optional<MicroTime> start = std::nullopt);
  // Virtual: reads `start` and moves only through advance()/advance_to().
  void use_virtual(MicroTime start);

  bool is_virtual() const { return virtual_; }
  // On a host clock the time as of the latest platform call: the machine samples the
  // host's time once per call, so nothing inside one call sees time jump.
  MicroTime now() const { return virtual_ ? virtual_now_ : host_now_; }

  // Virtual mode only (no effect on a host clock): move forward, never back.
  void advance(MicroTime delta);
  void advance_to(MicroTime when);

  // Host mode: a platform call happens now (see kLostTimeThreshold).
  void note_call();
  // Host mode: the machine catches up with the host clock (the station waited idle).
  void resync();

 private:
  bool virtual_ = false;
  MicroTime offset_ = 0;       // host mode: added to the host's local time
  MicroTime lost_ = 0;         // host mode: time taken away by the host since the last resync
  MicroTime last_call_ = 0;    // host mode: monotonic time of the last platform call
  MicroTime host_now_ = 0;     // host mode: machine time as of the last platform call
  MicroTime virtual_now_ = 0;  // virtual mode: the current time
};

// Local time of the host, in the same scale.
MicroTime host_local_time();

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
