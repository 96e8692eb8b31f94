// Centre lines of images and their keogram picture.
#include "qxfile/keogram.h"

#include <algorithm>

#include "qxfile/stretch.h"
#include "qxfile/time_axis.h"

namespace qxfile {

namespace {
constexpr int kAxisHeight = 34;
constexpr Rgb kAxisColour{220, 220, 220}, kAxisBackground{0, 0, 0};
}  // namespace

KeogramColumn keogram_column(const StationImage& image, int64_t start) {
  KeogramColumn column{start,
                       image.records.misc.cam_no,
                       image.records.misc.filter_wheel,
                       converter_ceiling(image.records.sys),
                       {}};
  column.counts.reserve(image.lines);
  for (int line = 0; line < image.lines; ++line)
    column.counts.push_back(image.at(line, image.width / 2));
  return column;
}

std::vector<AxisTick> keogram_ticks(const std::vector<int64_t>& starts, int column_width,
                                    int width) {
  std::vector<AxisTick> ticks;
  if (starts.empty()) return ticks;
  for (const TimeTick& tick : time_ticks(starts.front(), starts.back(), 12)) {
    auto at = std::lower_bound(starts.begin(), starts.end(), tick.at);
    int x = int(at - starts.begin()) * column_width;
    if (!ticks.empty() && ticks.back().x == x) ticks.pop_back();  // the later time names it
    int w = Canvas::text_width(tick.label);
    ticks.push_back({x, tick.label, std::clamp(x - w / 2, 0, std::max(0, width - w))});
  }
  int free_from = INT32_MIN;  // where the next label may begin
  for (AxisTick& tick : ticks) {
    if (tick.label_x < free_from) {
      tick.label.clear();
      continue;
    }
    free_from = tick.label_x + Canvas::text_width(tick.label) + kLabelGap;
  }
  return ticks;
}

Picture render_keogram(std::vector<KeogramColumn> columns, const std::string& caption) {
  std::stable_sort(
      columns.begin(), columns.end(),
      [](const KeogramColumn& a, const KeogramColumn& b) { return a.start < b.start; });
  int height = 1;
  uint16_t ceiling = 1;
  Histogram counts;
  for (const KeogramColumn& c : columns) {
    height = std::max(height, int(c.counts.size()));
    ceiling = std::max(ceiling, c.ceiling);
    counts.add(c.counts);
  }
  Stretch stretch = auto_stretch(counts, ceiling);
  int n = std::max<int>(1, int(columns.size()));
  int column_width = std::max(1, kKeogramMinWidth / n);
  Canvas canvas(column_width * n, height + kAxisHeight, kAxisBackground);
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::vector<uint16_t>& c = columns[i].counts;
    for (int y = 0; y < height; ++y) {
      uint8_t g = stretch.grey(c[size_t(y) * c.size() / height]);
      canvas.fill(int(i) * column_width, y, column_width, 1, {g, g, g});
    }
  }
  std::vector<int64_t> starts;
  for (const KeogramColumn& c : columns) starts.push_back(c.start);
  for (const AxisTick& tick : keogram_ticks(starts, column_width, canvas.width())) {
    canvas.fill(tick.x, height, 1, 5, kAxisColour);
    if (!tick.label.empty()) canvas.text(tick.label_x, height + 8, tick.label, kAxisColour);
  }
  canvas.text(2, height + 22, caption, kAxisColour);
  return canvas.picture();
}

}  // namespace qxfile
