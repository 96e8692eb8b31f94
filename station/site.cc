// The site record and the station clock's offset from UT.
#include "station/site.h"

#include <cmath>
#include <cstdio>

#include "platform/clock.h"

namespace station {

SiteRecord site;

void reset_site() { site = SiteRecord{}; }

namespace {

constexpr double kSecondsPerHour = 3600;

int64_t offset_seconds() { return std::llround(site.utc_offset * kSecondsPerHour); }

platform::CivilTime on_station_clock(astro::UtSeconds t) {
  return platform::to_civil((t + offset_seconds()) * platform::kMicrosPerSecond);
}

}  // namespace

astro::UtSeconds ut_of(const DateRecord& date, const TimeRecord& time) {
  platform::MicroTime local =
      platform::from_civil(date.year, date.month, date.day, time.hour, time.minute, time.second);
  return local / platform::kMicrosPerSecond - offset_seconds();
}

astro::UtSeconds ut_now() { return ut_of(date_now, time_now); }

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

std::string site_text() {
  if (!site.known) return "none";
  const astro::Site& p = site.place;
  char text[96];
  std::snprintf(text, sizeof text, "%.3f %c %.3f %c %.0f m, UT%+g", std::fabs(p.latitude),
                p.latitude < 0 ? 'S' : 'N', std::fabs(p.longitude), p.longitude < 0 ? 'W' : 'E',
                p.elevation, site.utc_offset);
  return text;
}

}  // namespace station
