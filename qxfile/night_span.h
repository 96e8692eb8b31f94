// Which images a product covers. A night is the evening's date at the site: the images
// from local noon to the next local noon, local being the mean solar time of the site's
// longitude with the station clock turned into UT by its offset (without a site, the
// station clock itself). `--night YYYY-MM-DD` names one; `--from` and `--to` narrow it, or
// with whole dates and times mark a span of their own. Times are hundredths of a second
// since 1970 on the station clock, as the headers give them (exposure_start).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "station/site.h"

namespace qxfile {

class StationClock {
 public:
  explicit StationClock(const station::SiteRecord& site) : site_(site) {}
  const station::SiteRecord& site() const { return site_; }
  // UT of a station-clock time, in hundredths since 1970.
  int64_t ut(int64_t station) const;
  // The night a station-clock time belongs to, "YYYY-MM-DD".
  std::string night_of(int64_t station) const;
  // The station-clock time of the local noon that starts the night of `date`.
  int64_t night_start(int year, int month, int day) const;

 private:
  int64_t local_minus_station() const;  // hundredths local mean solar time is ahead
  station::SiteRecord site_;
};

struct SpanOptions {
  std::string night;     // "YYYY-MM-DD"; empty: the newest night found
  std::string from, to;  // "HH:MM[:SS]" within the night, or "YYYY-MM-DD[T ]HH:MM[:SS]"
};
bool span_given(const SpanOptions& options);

// The images [from, to) a product covers; `night` names the night when there is one.
struct Span {
  int64_t from = INT64_MIN;
  int64_t to = INT64_MAX;
  std::string night;
  bool holds(int64_t t) const { return t >= from && t < to; }
};

// The span the options ask for; `starts` (the images found) give the newest night when
// none is named. None with `error` set for text that is no date or time, or a span that
// ends before it begins.
std::optional<Span> choose_span(const SpanOptions& options, const StationClock& clock,
                                const std::vector<int64_t>& starts, std::string* error);

}  // namespace qxfile
