// Tick steps and labels of time axes.
#include "qxfile/time_axis.h"

#include "qxfile/station_names.h"

namespace qxfile {

namespace {
// Picks the finest step of an ascending list that keeps the tick count within the limit, then
// walks its multiples from the first time to the last, cutting labels out of iso_time's text.
constexpr int64_t kStepsSeconds[] = {600, 900, 1800, 3600, 7200, 10800, 21600, 43200};
constexpr int64_t kDay = 86400 * 100;
}  // namespace

std::vector<TimeTick> time_ticks(int64_t first, int64_t last, int most) {
  int64_t step = kStepsSeconds[std::size(kStepsSeconds) - 1] * 100;
  for (int64_t s : kStepsSeconds) {
    // Six hours with most = 8: 1800 s would give 13 ticks, 3600 s gives 7 and is taken. If no step
    // fits, 12 hours stays.
    if ((last - first) / (s * 100) + 1 <= most) {
      step = s * 100;
      break;
    }
  }
  std::vector<TimeTick> ticks;
  int64_t t = (first / step) * step;
  if (t < first) t += step;
  for (; t <= last; t += step) {
    std::string iso = iso_time(t);  // "YYYY-MM-DDTHH:MM:SS.hh"
    ticks.push_back({t, iso.substr(11, 5)});
  }
  return ticks;
}

std::string date_of(int64_t hundredths) { return iso_time(hundredths).substr(0, 10); }

static_assert(kDay % (kStepsSeconds[std::size(kStepsSeconds) - 1] * 100) == 0,
              "steps divide the day, so ticks fall on round clock times");

}  // namespace qxfile
