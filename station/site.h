// The station's place on the ground and its clock: the site from the startup file
// (`-site LAT LON [ELEVATION]`) and how far the station clock is ahead of Universal
// Time (`-utc_offset HOURS`), for every sun and moon computation.
#pragma once

#include <cstdint>
#include <string>

#include "astro/ephemeris.h"
#include "station/date_time.h"

namespace station {

struct SiteRecord {
  bool known = false;  // a -site was given
  astro::Site place;
  double utc_offset = 0;  // hours the station clock is ahead of UT
};

extern SiteRecord site;

// Start-up: no site, the clock on UT.
void reset_site();

// Seconds the station clock is ahead of UT.
int64_t utc_offset_seconds();
// The UT instant of a station-clock date and time.
astro::UtSeconds ut_of(const DateRecord& date, const TimeRecord& time);
// The UT instant the DOS clock shows now (the shared date and time records are left as
// they are: the idle routine refreshes them).
astro::UtSeconds ut_now();
// A UT instant on the station clock, as "YYYY-MM-DD HH:MM:SS" or "HH:MM".
std::string station_date_time(astro::UtSeconds t);
std::string station_time(astro::UtSeconds t);
// "78.148 N 16.043 E 520 m, UT+1" or "none", of the station's site or of another.
std::string site_text();
std::string site_text_of(const SiteRecord& record);

}  // namespace station
