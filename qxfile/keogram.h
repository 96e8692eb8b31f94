// Keograms, the summary of an aurora night: one column per image in time order, each the
// north-south line through the centre of the all-sky field, under a time axis. The field
// is a circle centred on the image; north-south is taken as the image's vertical, the
// pixel in the middle of every line, top (first line) to bottom, as the view shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qxfile/picture.h"
#include "qxfile/station_image.h"

namespace qxfile {

// The centre line of one image: its exposure start and the middle pixel of every line.
struct KeogramColumn {
  int64_t start;  // hundredths since 1970 (exposure_start)
  int camera;
  int filter;
  uint16_t ceiling;  // the converter's highest count
  std::vector<uint16_t> counts;
};

KeogramColumn keogram_column(const StationImage& image, int64_t start);

// The keogram of columns of one camera and filter: sorted by time, scaled to the tallest
// column, stretched together (so brightness compares across the night), widened to at
// least kKeogramMinWidth pixels when there are few images, with the time axis and a
// caption below.
constexpr int kKeogramMinWidth = 480;
Picture render_keogram(std::vector<KeogramColumn> columns, const std::string& caption);

// A tick of the keogram's time axis and, when there is room for it, its label.
struct AxisTick {
  int x;              // the left edge of the first column at or after the tick's time
  std::string label;  // empty when it would touch the label before it
  int label_x;        // the label's left edge, inside the picture
};
constexpr int kLabelGap = 4;  // pixels at least between two labels
// The ticks for columns starting at `starts` (sorted) of `column_width` pixels each, in a
// picture `width` pixels wide. Labels never overlap: of ticks that fall on one column the
// last names it, and a label that would come nearer than kLabelGap to the one before is left
// out.
std::vector<AxisTick> keogram_ticks(const std::vector<int64_t>& starts, int column_width,
                                    int width);

}  // namespace qxfile
