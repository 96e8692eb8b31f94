// The station's status as one JSON document, version 1 (docs/status.md describes every
// member): the station and its time, the site with the sun and the moon, the disk, per
// camera its temperatures, supplies, filter, last image, board link and controller, the
// alarms on, and the host clock's steps. Made from the station's records as they stand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "station/alarms.h"

namespace station {

constexpr int kStatusVersion = 1;

// What the station's records do not hold.
struct StatusFacts {
  platform::MicroTime now = 0;      // the PC's date and time of the document
  platform::MicroTime started = 0;  // the same at the station's start
  bool running = true;              // false in the last document of a run
  std::vector<Alarm> alarms;        // those on
  int64_t clock_steps = 0;          // steps seen in the run
  std::optional<platform::ClockStep> last_step;
};

std::string status_document(const StatusFacts& facts);

// A time of the PC's clock (the station clock) in UT seconds: less the clock's offset.
astro::UtSeconds ut_seconds(platform::MicroTime t);
// "YYYY-MM-DDTHH:MM:SSZ".
std::string iso_ut(astro::UtSeconds t);
// A time of the PC's clock so, in UT.
std::string ut_text(platform::MicroTime t);

}  // namespace station
