// Nights at the site and the spans of the product commands.
#include "qxfile/night_span.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "qxfile/station_names.h"
#include "qxfile/text.h"

namespace qxfile {

namespace {

// Lengths of time in hundredths of a second, like the station times. A day is 8,640,000, which
// makes a degree of longitude 24,000, or four minutes.
constexpr int64_t kHour = 3600 * 100;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t kPerDegree = kDay / 360;  // mean solar time per degree of longitude

struct Date {
  int year, month, day;
};

std::optional<Date> parse_date(const std::string& text) {
  Date d{};
  char end = 0;
  // A result of 3 means that %c found nothing after the day, and the length of 10 refuses short
  // forms such as 2026-3-5. The checked conversion then refuses numbers that form no calendar
  // date.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &d.year, &d.month, &d.day, &end) != 3 ||
      text.size() != 10 || !platform::from_civil_checked(d.year, d.month, d.day, 0, 0, 0))
    return std::nullopt;
  return d;
}

// "HH:MM[:SS]" as hundredths after midnight.
std::optional<int64_t> parse_clock(const std::string& text) {
  int h = 0, m = 0, s = 0, n = 0;
  // Each %n stores how much text has been read so far and is not counted in the result. 21:30
  // leaves n at 5 and 21:30:05 leaves it at 8, while 21:30: stops at 5 of 6 characters and is
  // refused.
  if (std::sscanf(text.c_str(), "%2d:%2d%n:%2d%n", &h, &m, &n, &s, &n) < 2 ||
      size_t(n) != text.size() || h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0)
    return std::nullopt;
  return (h * 3600 + m * 60 + s) * int64_t{100};
}

struct Moment {
  std::optional<Date> date;  // absent: a clock time within the night
  int64_t clock = 0;         // hundredths after midnight
};

std::optional<Moment> parse_moment(const std::string& text) {
  Moment m;
  std::string clock = text;
  // A date needs a separator and some clock text after it. A date alone falls through to
  // parse_clock, which refuses it.
  if (text.size() > 11 && (text[10] == 'T' || text[10] == ' ')) {
    m.date = parse_date(text.substr(0, 10));
    if (!m.date) return std::nullopt;
    clock = text.substr(11);
  }
  std::optional<int64_t> c = parse_clock(clock);
  if (!c) return std::nullopt;
  m.clock = *c;
  return m;
}

int64_t at_midnight(const Date& d) {
  // Dividing by the microseconds in a hundredth brings the platform's time to the unit used here;
  // date_of_time multiplies by the same number to go back.
  return platform::from_civil(d.year, d.month, d.day, 0, 0, 0) / (platform::kMicrosPerSecond / 100);
}

Date date_of_time(int64_t hundredths) {
  platform::CivilTime c = platform::to_civil(hundredths * (platform::kMicrosPerSecond / 100));
  return {c.year, c.month, c.day};
}

// The time a moment names: a whole one as it is, a clock time the first at or after the
// night's start.
int64_t resolve(const Moment& m, int64_t night_from) {
  if (m.date) return at_midnight(*m.date) + m.clock;
  // With a night starting at 12:00 on the 15th, 21:30 stays on the 15th, while 02:00 falls before
  // the start and moves to the 16th.
  int64_t t = at_midnight(date_of_time(night_from)) + m.clock;
  return t < night_from ? t + kDay : t;
}

}  // namespace

int64_t StationClock::local_minus_station() const {
  if (!site_.known) return 0;
  // Local time is UT plus the longitude's share of a day, and UT is the station clock minus its
  // offset. At longitude 15 with an offset of 2 hours this gives 1 - 2 = -1 hour.
  return std::llround(site_.place.longitude * kPerDegree) - std::llround(site_.utc_offset * kHour);
}

int64_t StationClock::ut(int64_t station) const {
  return station - std::llround(site_.utc_offset * kHour);
}

std::string StationClock::night_of(int64_t station) const {
  // Going back half a day after the change to local time makes noon the point where the date
  // turns: local 02:00 on the 16th becomes 14:00 on the 15th.
  return iso_time(station + local_minus_station() - kDay / 2).substr(0, 10);
}

int64_t StationClock::night_start(int year, int month, int day) const {
  // The inverse of night_of, so the shift has the opposite sign. Where local time is an hour
  // behind the station clock, the night starts at 13:00 station time.
  return at_midnight({year, month, day}) + kDay / 2 - local_minus_station();
}

bool span_given(const SpanOptions& o) {
  return !o.night.empty() || !o.from.empty() || !o.to.empty();
}

std::optional<Span> choose_span(const SpanOptions& options, const StationClock& clock,
                                const std::vector<int64_t>& starts, std::string* error) {
  std::optional<Moment> from, to;
  if (!options.from.empty() && !(from = parse_moment(options.from))) {
    *error = "--from " + options.from + ": not a time (HH:MM, or YYYY-MM-DD HH:MM)";
    return std::nullopt;
  }
  if (!options.to.empty() && !(to = parse_moment(options.to))) {
    *error = "--to " + options.to + ": not a time (HH:MM, or YYYY-MM-DD HH:MM)";
    return std::nullopt;
  }
  Span span;
  // True when at least one end is given and each given end has its own date. Only then, and with
  // no night named, is the span left without a night.
  bool whole_moments = (!from || from->date) && (!to || to->date) && (from || to);
  if (!options.night.empty() || !whole_moments) {
    std::optional<Date> night;
    if (!options.night.empty()) {
      if (!(night = parse_date(options.night))) {
        *error = "--night " + options.night + ": not a date (YYYY-MM-DD)";
        return std::nullopt;
      }
    } else if (!starts.empty()) {
      // The maximum is searched for, so the starts may come in any order.
      int64_t newest = *std::max_element(starts.begin(), starts.end());
      night = parse_date(clock.night_of(newest));
    }
    if (night) {
      span.from = clock.night_start(night->year, night->month, night->day);
      span.to = span.from + kDay;
      span.night = strprintf("%04d-%02d-%02d", night->year, night->month, night->day);
    }
  }
  // Without a night, 0 stands in for INT64_MIN, which the date arithmetic in resolve could not
  // handle.
  int64_t night_from = span.from == INT64_MIN ? 0 : span.from;
  // The ends can only narrow a night: an earlier --from or a later --to is cut back to its bounds.
  if (from)
    span.from = std::max(span.night.empty() ? INT64_MIN : span.from, resolve(*from, night_from));
  if (to) span.to = std::min(span.night.empty() ? INT64_MAX : span.to, resolve(*to, night_from));
  // Equal ends are refused too, as the span would hold nothing. Within one night, --from 02:00
  // --to 21:30 also ends here, because 02:00 belongs to the following morning.
  if (span.to <= span.from) {
    *error = "the span asked for ends before it begins";
    return std::nullopt;
  }
  return span;
}

}  // namespace qxfile
