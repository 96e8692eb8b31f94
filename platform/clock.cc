// Machine clock: host-following and virtual time, and local calendar conversions.
#include "platform/clock.h"

#include <cstdio>
#include <ctime>

#include "platform/host_time.h"

namespace platform {

void MachineClock::use_host(std::optional<MicroTime> start) {
  virtual_ = false;
  const MicroTime wall = host_local_time();
  offset_ = start ? *start - wall : 0;
  // Machine time is monotonic time plus origin_, so this value makes now() and wall_now() start
  // out together; a later step of the host's clock moves only wall_now().
  origin_ = wall + offset_ - host_monotonic_time();
  stepped_ = 0;
  // To the old detector a changed offset_ would look like a step; a fresh one takes the sample
  // made in resync() as its baseline.
  steps_seen_ = ClockStepDetector{};
  steps_.clear();
  resync();
}

void MachineClock::use_virtual(MicroTime start) {
  virtual_ = true;
  virtual_now_ = start;
}

std::vector<ClockStep> MachineClock::take_steps() {
  std::vector<ClockStep> taken;
  taken.swap(steps_);
  return taken;
}

void MachineClock::sample_wall(MicroTime monotonic) {
  wall_now_ = host_local_time() + offset_;
  if (auto step = steps_seen_.sample(monotonic, wall_now_)) {
    stepped_ += step->size;
    // Once the list is full a new step is left out of it, but stepped_ has already counted it.
    if (steps_.size() < kKeptSteps) steps_.push_back(*step);
  }
}

void MachineClock::note_call() {
  if (virtual_) return;
  MicroTime t = host_monotonic_time();
  // With the threshold at 2,000 µs, a gap of 5,000 µs adds 3,000 to lost_, so machine time moves
  // on by only 2,000.
  if (last_call_ != 0 && t - last_call_ > kLostTimeThreshold)
    lost_ += t - last_call_ - kLostTimeThreshold;
  last_call_ = t;
  host_now_ = t + origin_ - lost_;
  sample_wall(t);
}

void MachineClock::resync() {
  lost_ = 0;
  last_call_ = host_monotonic_time();
  host_now_ = last_call_ + origin_;
  sample_wall(last_call_);
}

void MachineClock::advance_to(MicroTime when) {
  if (virtual_ && when > virtual_now_) virtual_now_ = when;
}

CivilTime to_civil(MicroTime t) {
  time_t seconds = static_cast<time_t>(t / kMicrosPerSecond);
  MicroTime micros = t % kMicrosPerSecond;
  // Division truncates toward zero, so a time before 1970 needs a borrow: -1 µs becomes second -1
  // plus 999,999 µs, which gives hundredth 99.
  if (micros < 0) {
    micros += kMicrosPerSecond;
    --seconds;
  }
  tm c{};
  gmtime_r(&seconds, &c);
  return CivilTime{c.tm_year + 1900, c.tm_mon + 1, c.tm_mday, c.tm_wday,
                   c.tm_hour,        c.tm_min,     c.tm_sec,  static_cast<int>(micros / 10000)};
}

MicroTime from_civil(int year, int month, int day, int hour, int minute, int second) {
  tm c{};
  c.tm_year = year - 1900;
  c.tm_mon = month - 1;
  c.tm_mday = day;
  c.tm_hour = hour;
  c.tm_min = minute;
  c.tm_sec = second;
  return static_cast<MicroTime>(timegm(&c)) * kMicrosPerSecond;
}

std::optional<MicroTime> from_civil_checked(int year, int month, int day, int hour, int minute,
                                            int second) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59)
    return std::nullopt;
  MicroTime t = from_civil(year, month, day, hour, minute, second);
  // timegm() carries excess days into the next month: 31 April turns into 1 May, which the
  // comparison below catches.
  CivilTime back = to_civil(t);
  if (back.day != day || back.month != month) return std::nullopt;  // e.g. 2026-02-30
  return t;
}

std::optional<MicroTime> parse_civil(const char* text) {
  int y, mo, d, h, mi, s;
  char tail;
  // The closing %c matches only when something follows the seconds; the count is then 7, not 6, so
  // trailing text is refused.
  if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return std::nullopt;
  if (y < 1980) return std::nullopt;
  return from_civil_checked(y, mo, d, h, mi, s);
}

}  // namespace platform
