// Columns of a time axis and its ticks.
#include "qxfile/time_grid.h"

#include <algorithm>
#include <cmath>

#include "qxfile/picture.h"
#include "qxfile/station_names.h"
#include "qxfile/time_axis.h"

namespace qxfile {

namespace {
// Lays exposure times on a linear scale of columns and places labelled ticks on it. time_grid
// settles the interval, column count and width, asking sampling_cadence when no interval is given.
// column_of and x_of map times through those fields, and grid_ticks uses the same mapping for its
// labels.
constexpr int64_t kMinute = 60 * 100;
constexpr int64_t kDay = 1440 * kMinute;
constexpr int kTickSpacing = 48;  // pixels a tick wants at least
}  // namespace

int64_t sampling_cadence(std::vector<int64_t> starts) {
  std::sort(starts.begin(), starts.end());
  std::vector<int64_t> steps;
  // Equal times give no step. Times 0, 6000, 12000 and 30000 give 6000, 6000 and 18000, so the
  // median stays 6000 despite the gap.
  for (size_t i = 1; i < starts.size(); ++i)
    if (starts[i] > starts[i - 1]) steps.push_back(starts[i] - starts[i - 1]);
  if (steps.empty()) return kMinute;
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  return steps[steps.size() / 2];
}

int TimeGrid::column_of(int64_t t) const {
  // floor, unlike a plain cast, sends a time 0.7 intervals before first to column -1 rather than
  // 0.
  return int(std::floor(double(t - first) / double(interval) + 0.5));
}

int TimeGrid::x_of(int64_t t) const {
  return int(std::lround((double(t - first) / double(interval) + 0.5) * column_width));
}

TimeGrid time_grid(const std::vector<int64_t>& starts, int64_t interval, int min_width) {
  TimeGrid g;
  if (starts.empty()) return g;
  auto [lo, hi] = std::minmax_element(starts.begin(), starts.end());
  g.first = *lo;
  g.interval = std::max<int64_t>(1, interval > 0 ? interval : sampling_cadence(starts));
  int64_t span = *hi - *lo;
  // Dividing by one column less than the limit leaves room for the column the rounding below may
  // add.
  if (span / g.interval + 1 > kMostColumns) g.interval = span / (kMostColumns - 1) + 1;
  g.columns = int(span / g.interval) + 1;
  // The last time can round up past the count: a span of 160 at interval 100 gives 2 columns, but
  // column_of returns 2, so a third is added.
  if (g.column_of(*hi) >= g.columns) g.columns = g.column_of(*hi) + 1;
  g.column_width = std::max(1, min_width / g.columns);
  return g;
}

std::vector<GridTick> grid_ticks(const TimeGrid& grid, int left, int right) {
  // first is the centre of column 0, so the grid's left edge lies half an interval earlier.
  const int64_t from = grid.first - grid.interval / 2;
  const int64_t to = from + grid.interval * grid.columns;
  std::vector<GridTick> ticks;
  for (const TimeTick& t : time_ticks(from, to, std::max(2, grid.width() / kTickSpacing))) {
    bool midnight = (t.at % kDay + kDay) % kDay == 0;
    std::string label = midnight ? date_of(t.at) : t.label;
    int w = Canvas::text_width(label);
    // A tick exactly at the right edge would land on width(), one pixel beyond the last column.
    int x = std::min(grid.x_of(t.at), grid.width() - 1);
    ticks.push_back({x, label, std::clamp(x - w / 2, -left, grid.width() + right - w), midnight});
  }
  // Dates first, then the hours in order, each kept only where it touches no label kept.
  std::vector<std::pair<int, int>> taken;  // [from, to) of the labels kept
  // Widening only the new label by the gap is enough to keep kLabelGap pixels between neighbours.
  // A label that collides is cleared, but its tick stays.
  auto place = [&](GridTick& t) {
    int a = t.label_x - kLabelGap, b = t.label_x + Canvas::text_width(t.label) + kLabelGap;
    for (auto [c, d] : taken)
      if (a < d && c < b) return t.label.clear();
    taken.push_back({t.label_x, t.label_x + Canvas::text_width(t.label)});
  };
  for (GridTick& t : ticks)
    if (t.midnight) place(t);
  for (GridTick& t : ticks)
    if (!t.midnight) place(t);
  return ticks;
}

}  // namespace qxfile
