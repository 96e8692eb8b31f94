// Built-in statements that reach the operating system and the console: date, sys,
// sleep, pause, beep.
#include "interp/builtins.h"
#include "interp/interp_state.h"
#include "interp/parser.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/machine_time.h"
#include "station/date_time.h"
#include "station/idle.h"

namespace interp {

Position cmd_date(Position p) {
  platform::dos_run_command("date");
  return p;
}

Position cmd_sys(Position p) {
  const char* text;
  p = take_text(p, &text);
  // A bare "sys" gives an empty text and starts nothing.
  if (*text) platform::dos_run_command(text);
  return p;
}

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Whole seconds of the host clock's steps since `stepped_before` (clock_stepped()'s value).
int64_t steps_since(platform::MicroTime stepped_before) {
  const platform::MicroTime steps = platform::clock_stepped() - stepped_before;
  const platform::MicroTime half =
      steps < 0 ? -platform::kMicrosPerSecond / 2 : platform::kMicrosPerSecond / 2;
  return (steps + half) / platform::kMicrosPerSecond;
}

// Seconds since 1970 of the station's date and time records.
int64_t record_seconds(const station::DateRecord& d, const station::TimeRecord& t) {
  return platform::from_civil(d.year, d.month, d.day, t.hour, t.minute, t.second) /
         platform::kMicrosPerSecond;
}

}  // namespace

// The time of day is counted from the midnight before the sleep began and without the
// host clock's steps since then, so a step neither ends the sleep nor stretches it, while
// midnight still ends it.
Position cmd_sleep(Position p) {
  int16_t type, seconds;
  p = step(p, &type, &seconds);
  const platform::MicroTime stepped_before = platform::clock_stepped();
  const platform::DosDate today = platform::dos_get_date();
  platform::DosTime now = platform::dos_get_time();
  int32_t t0 = now.hour * 3600 + now.minute * 60 + now.second;
  const int64_t midnight =
      record_seconds(station::DateRecord{today.day, today.month, today.year, 0, 0},
                     station::TimeRecord{0, 0, 0, 0});
  for (;;) {
    station::idle_tasks();
    const int64_t t = record_seconds(station::date_now, station::time_now) -
                      steps_since(stepped_before) - midnight;
    if (t >= kSecondsPerDay || t >= t0 + seconds) break;
    platform::console().wait_idle(platform::Wake::kTime);
  }
  return p;
}

Position cmd_pause(Position p) {
  platform::Console& con = platform::console();
  // Without the input_ended test the loop would wait forever for a key after the input ends; the
  // read then returns a negative value and breaks the line.
  while (!con.key_waiting() && !con.input_ended()) {
    station::idle_tasks();
    con.wait_idle(platform::Wake::kKeyOrTime);
  }
  if (con.buffered_getchar() < 0) run_state = kBreak;
  return p;
}

Position cmd_beep(Position p) {
  platform::con_printf("%c", 7);
  return p;
}

}  // namespace interp
