// The time axis of keograms: a linear scale of columns, one per interval (by default the
// sampling cadence the images show), each image in the column nearest its time, so a gap
// in the sampling shows as columns without an image; and its ticks, labelled "HH:MM" and
// with the date at midnight, no two labels ever touching.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxfile {

// The usual step between consecutive times (the median of the steps; a minute for fewer
// than two times). `starts` in hundredths, in any order.
int64_t sampling_cadence(std::vector<int64_t> starts);

constexpr int kMostColumns = 4000;  // a finer interval is widened to fit

struct TimeGrid {
  int64_t first = 0;     // time of column 0's centre
  int64_t interval = 1;  // hundredths a column covers
  int columns = 1;
  int column_width = 1;  // pixels

  // The column nearest a time (may lie outside [0, columns)).
  int column_of(int64_t t) const;
  int width() const { return columns * column_width; }
  // The pixel (from the grid's left edge) where a time falls.
  int x_of(int64_t t) const;
};

// The grid from the first to the last of `starts` (sorted or not) at `interval`
// hundredths a column (0: the cadence), columns widened to reach `min_width` pixels.
TimeGrid time_grid(const std::vector<int64_t>& starts, int64_t interval, int min_width);

struct GridTick {
  int x;              // pixel from the grid's left edge
  std::string label;  // empty when it would touch another label
  int label_x;        // the label's left edge, from the grid's left edge
  bool midnight;
};
constexpr int kLabelGap = 4;  // pixels at least between two labels
// Ticks at round times within the grid. Labels stay inside [-left, width + right) pixels
// of the grid (the picture around it); the date labels of midnight are placed first, so a
// crowded axis drops an hour label rather than a date.
std::vector<GridTick> grid_ticks(const TimeGrid& grid, int left, int right);

}  // namespace qxfile
