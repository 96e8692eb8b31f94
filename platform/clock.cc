// Machine clock: host-following and virtual time, and local calendar conversions.
#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace platform {

namespace {

// Supplies microsecond time either from the host or from a virtual counter, and converts it to and
// from calendar fields. In host mode note_call() and resync() store a sample that now() hands out
// until the next one. Gaps between calls are measured on the monotonic clock, so setting the
// host's date does not count as lost time, while the time shown comes from the real-time clock.
MicroTime monotonic_micros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<MicroTime>(ts.tv_sec) * kMicrosPerSecond + ts.tv_nsec / 1000;
}

}  // namespace

MicroTime host_local_time() {
  // The offset of local time from UTC, looked up again once a minute (it changes only
  // with daylight saving), keeps this cheap enough for every platform call.
  static time_t offset_until = 0;
  static long utc_offset = 0;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec >= offset_until) {
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    utc_offset = local.tm_gmtoff;
    // The next lookup falls on the next full minute: at second 125 it is set to 125 + 60 - 5 =
    // 180.
    offset_until = ts.tv_sec + 60 - ts.tv_sec % 60;
  }
  return static_cast<MicroTime>(ts.tv_sec + utc_offset) * kMicrosPerSecond + ts.tv_nsec / 1000;
}

void MachineClock::use_host(std::optional<MicroTime> start) {
  virtual_ = false;
  // Only the difference is kept, so the clock reads start now and then runs at the host's pace.
  offset_ = start ? *start - host_local_time() : 0;
  resync();
}

void MachineClock::use_virtual(MicroTime start) {
  virtual_ = true;
  virtual_now_ = start;
}

void MachineClock::note_call() {
  if (virtual_) return;
  MicroTime t = monotonic_micros();
  // A gap of 5000 microseconds adds 3000 to lost_, so the machine sees only the 2000 of the
  // threshold pass.
  if (last_call_ != 0 && t - last_call_ > kLostTimeThreshold)
    lost_ += t - last_call_ - kLostTimeThreshold;
  last_call_ = t;
  host_now_ = host_local_time() + offset_ - lost_;
}

void MachineClock::resync() {
  // Dropping the lost time moves the machine forward to the host's time in one jump.
  lost_ = 0;
  last_call_ = monotonic_micros();
  host_now_ = host_local_time() + offset_;
}

void MachineClock::advance(MicroTime delta) {
  if (virtual_ && delta > 0) virtual_now_ += delta;
}

void MachineClock::advance_to(MicroTime when) {
  if (virtual_ && when > virtual_now_) virtual_now_ = when;
}

CivilTime to_civil(MicroTime t) {
  time_t seconds = static_cast<time_t>(t / kMicrosPerSecond);
  MicroTime micros = t % kMicrosPerSecond;
  // Division rounds toward zero, so times before 1970 need a borrow: -1 microsecond becomes second
  // -1 with 999999 microseconds.
  if (micros < 0) {
    micros += kMicrosPerSecond;
    --seconds;
  }
  tm c{};
  // The value already is local time, so the UTC conversion is used; localtime_r would add the zone
  // offset a second time.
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
  CivilTime back = to_civil(t);
  // timegm carries excess days into the next month, so 2026-02-30 comes back as 2026-03-02 and
  // fails this comparison.
  if (back.day != day || back.month != month) return std::nullopt;  // e.g. 2026-02-30
  return t;
}

std::optional<MicroTime> parse_civil(const char* text) {
  int y, mo, d, h, mi, s;
  char tail;
  // The extra %c catches trailing text: it would make the count 7, so only exactly 6 is accepted.
  if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return std::nullopt;
  if (y < 1980) return std::nullopt;
  return from_civil_checked(y, mo, d, h, mi, s);
}

}  // namespace platform
