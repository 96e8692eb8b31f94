// The site record and the station clock's offset from UT.
#include "station/site.h"

#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "platform/dos.h"

namespace station {

// Converts between the station clock and UT with one offset in whole seconds, subtracted on the
// way to UT and added on the way back. The conversions read the offset from the global site
// record, so a change there shows in the next call; after a reset the offset is 0.
SiteRecord site;

void reset_site() { site = SiteRecord{}; }

int64_t utc_offset_seconds() {
  constexpr double kSecondsPerHour = 3600;
  // Rounded to the nearest second, so fractional hours work: -4.5 gives -16200.
  return std::llround(site.utc_offset * kSecondsPerHour);
}

namespace {

platform::CivilTime on_station_clock(astro::UtSeconds t) {
  return platform::to_civil((t + utc_offset_seconds()) * platform::kMicrosPerSecond);
}

}  // namespace

astro::UtSeconds ut_of(const DateRecord& date, const TimeRecord& time) {
  platform::MicroTime local =
      platform::from_civil(date.year, date.month, date.day, time.hour, time.minute, time.second);
  // The offset is taken off the instant, not the clock fields, so the date follows by itself:
  // 00:30 on the 16th at UT+1 becomes 23:30 on the 15th.
  return local / platform::kMicrosPerSecond - utc_offset_seconds();
}

astro::UtSeconds ut_now() {
  platform::DosDate d = platform::dos_get_date();
  platform::DosTime t = platform::dos_get_time();
  return ut_of(DateRecord{d.day, d.month, d.year, d.day_of_week, 0},
               TimeRecord{t.hour, t.minute, t.second, 0});
}

std::string station_date_time(astro::UtSeconds t) {
  platform::CivilTime c = on_station_clock(t);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                c.minute, c.second);
  return text;
}

std::string station_time(astro::UtSeconds t) {
  platform::CivilTime c = on_station_clock(t);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", c.hour, c.minute);
  return text;
}

std::string site_text() { return site_text_of(site); }

std::string site_text_of(const SiteRecord& record) {
  if (!record.known) return "none";
  const astro::Site& p = record.place;
  char text[96];
  // Signs become letters, with 0 counted as N or E: latitude -33.9 prints as "33.900 S". The
  // offset keeps its sign, as in "UT-4.5".
  std::snprintf(text, sizeof text, "%.3f %c %.3f %c %.0f m, UT%+g", std::fabs(p.latitude),
                p.latitude < 0 ? 'S' : 'N', std::fabs(p.longitude), p.longitude < 0 ? 'W' : 'E',
                p.elevation, record.utc_offset);
  return text;
}

}  // namespace station
