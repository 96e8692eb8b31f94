// dusk, dawn and sun.
#include "station/sun_commands.h"

#include <string>

#include "astro/sun_times.h"
#include "interp/interp_state.h"
#include "interp/parser.h"
#include "interp/report.h"
#include "platform/console.h"
#include "platform/machine_time.h"
#include "station/idle.h"
#include "station/site.h"

namespace station {

namespace {

using interp::kError;
using interp::kNormal;
using interp::report_msg;

constexpr int64_t kDay = 86400;
// How far ahead dusk is looked for; past that the wait looks again.
constexpr int64_t kDuskHorizon = 400 * kDay;
constexpr int kNightAngles[] = {-6, -12, -18};

// The altitude argument of dusk and dawn: any value (a number, a loop variable), -90 to
// 90. Without a site, or with no usable angle, the error breaks the running sequence.
interp::Position take_angle(interp::Position p, const char* command, int16_t* angle, bool* ok) {
  int16_t type;
  p = interp::step(p, &type, angle);
  *ok = false;
  if (!site.known) {
    report_msg(kError, "ERROR: %s: no site set (startup keyword -site).\n", command);
  } else if (type == 0 || type == interp::SYM_STRING || *angle < -90 || *angle > 90) {
    report_msg(kError, "ERROR: %s needs the sun's altitude in degrees, -90 thru 90.\n", command);
  } else {
    *ok = true;
  }
  if (!*ok) interp::run_state = interp::kBreak;
  return p;
}

// Waits with the idle routine, as sleep does, until `until` on the UT scale, a break, or
// a step of the host clock (after which the sun's time is worked out again).
void wait_until(astro::UtSeconds until) {
  const platform::MicroTime stepped_before = platform::clock_stepped();
  while (interp::run_state == interp::kRunning) {
    idle_tasks();
    if (ut_now() >= until || platform::clock_stepped() != stepped_before) return;
    platform::console().wait_idle(platform::Wake::kTime);
  }
}

// The noon of the station-clock day whose night it is now (before noon: yesterday's).
astro::UtSeconds tonights_noon(astro::UtSeconds now) {
  const int64_t clock_now = now + utc_offset_seconds();
  int64_t clock_noon = clock_now - ((clock_now % kDay) + kDay) % kDay + kDay / 2;
  if (clock_noon > clock_now) clock_noon -= kDay;
  return clock_noon - utc_offset_seconds();
}

std::string night_text(const astro::Night& n) {
  if (!n.dusk && !n.dark_at_noon) return "no dusk tonight";
  std::string text = n.dark_at_noon ? "dark at noon" : "dusk " + station_time(*n.dusk);
  return text + (n.dawn ? ", dawn " + station_time(*n.dawn) : ", no dawn");
}

}  // namespace

interp::Position cmd_dusk(interp::Position p) {
  int16_t angle;
  bool ok;
  p = take_angle(p, "dusk", &angle, &ok);
  if (!ok) return p;
  idle_tasks();
  for (;;) {
    const astro::UtSeconds now = ut_now();
    std::optional<astro::UtSeconds> at =
        astro::next_sun_crossing(site.place, angle, true, now, kDuskHorizon);
    if (at && *at == now) return p;
    if (at) {
      report_msg(kNormal, "dusk %d: waiting until %s\n", angle, station_date_time(*at).c_str());
    } else {
      report_msg(kNormal, "dusk %d: the sun stays higher until %s; waiting\n", angle,
                 station_date_time(now + kDuskHorizon).c_str());
    }
    wait_until(at.value_or(now + kDuskHorizon));
    if (interp::run_state != interp::kRunning) return p;
    // The clock may have been set or stepped meanwhile: done only when the sun is that low
    // now; else the wait starts again from the new time.
    if (astro::sun_position(site.place, ut_now()).altitude <= angle) return p;
  }
}

interp::Position cmd_dawn(interp::Position p) {
  int16_t angle;
  bool ok;
  p = take_angle(p, "dawn", &angle, &ok);
  if (!ok) return p;
  const double altitude = astro::sun_position(site.place, ut_now()).altitude;
  if (altitude > angle) {
    report_msg(kNormal, "dawn %d: the sun is at %.1f degrees; sequence ended\n", angle, altitude);
    interp::run_state = interp::kBreak;
  }
  return p;
}

interp::Position cmd_sun(interp::Position p) {
  if (!site.known) {
    report_msg(kError, "ERROR: sun: no site set (startup keyword -site).\n");
    return p;
  }
  const astro::UtSeconds now = ut_now();
  const astro::Horizontal sun = astro::sun_position(site.place, now);
  const astro::Horizontal moon = astro::moon_position(site.place, now);
  report_msg(kNormal, "site %s, %s\n", site_text().c_str(), station_date_time(now).c_str());
  report_msg(kNormal, "sun  altitude %6.1f  azimuth %5.1f\n", sun.altitude, sun.azimuth);
  report_msg(kNormal, "moon altitude %6.1f  azimuth %5.1f  lit %3.0f%%\n", moon.altitude,
             moon.azimuth, 100 * astro::moon_illumination(now));
  const astro::UtSeconds noon = tonights_noon(now);
  for (int angle : kNightAngles)
    report_msg(kNormal, "%3d: %s\n", angle,
               night_text(astro::night_after(site.place, angle, noon)).c_str());
  return p;
}

}  // namespace station
