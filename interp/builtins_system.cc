// Built-in statements that reach the operating system and the console: date, sys,
// sleep, pause, beep.
#include "interp/builtins.h"
#include "interp/interp_state.h"
#include "interp/parser.h"
#include "platform/console.h"
#include "platform/dos.h"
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

Position cmd_sleep(Position p) {
  int16_t type, seconds;
  p = step(p, &type, &seconds);
  platform::DosTime now = platform::dos_get_time();
  int32_t t0 = now.hour * 3600 + now.minute * 60 + now.second;
  for (;;) {
    station::idle_tasks();
    int32_t t = static_cast<int32_t>(station::seconds_of_day(station::time_now));
    // The clock falls below t0 at midnight, which ends the wait: from 23:59:58, "sleep 5" aims at
    // 86403, a second of the day that never comes. A negative time ends on the first pass.
    if (t < t0 || t >= t0 + seconds) break;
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
