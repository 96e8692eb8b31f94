// Temperature-log records as rows and as a plot.
#include "qxfile/templog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "qxfile/record_fields.h"
#include "qxfile/station_names.h"
#include "qxfile/text.h"
#include "qxfile/time_axis.h"

namespace qxfile {

namespace {

// Turns the raw bytes of a temperature log into records, and the records into a CSV table, an
// aligned text table or a plot. The two constant arrays below drive the tables' headings and rows,
// and the channel array also drives the plot's legend and curves, so their order sets the column
// order. The plot first groups records by camera and finds the time span of the whole log, then
// draws one panel per camera on that shared time axis.
struct Channel {
  const char* name;
  const char* label;  // as the station's view labels it
  // A pointer to member, so one loop can read the same block from any record as m.*c.stats.
  camera::TempStats camera::MISC::*stats;
  Rgb colour;
};

// The channels the boards fill, in record order (t_spare is filled by nothing).
constexpr Channel kChannels[] = {
    {"tei", "INT", &camera::MISC::tei, {90, 160, 255}},
    {"tee", "EXT", &camera::MISC::tee, {90, 220, 90}},
    {"td", "DOME", &camera::MISC::td, {255, 165, 60}},
    {"tcf", "CCD", &camera::MISC::tcf, {255, 90, 200}},
    {"tfw", "FW", &camera::MISC::tfw, {235, 235, 90}},
};

struct Status {
  const char* name;
  int16_t camera::MISC::*value;
};
constexpr Status kStatus[] = {
    {"heater", &camera::MISC::heater},   {"fan", &camera::MISC::fan},
    {"ACpower", &camera::MISC::ACpower}, {"plus5", &camera::MISC::plus5},
    {"plus15", &camera::MISC::plus15},   {"minus15", &camera::MISC::minus15},
};

// Prints the fields as stored, without checking them: a record with an impossible date still gets
// its table row, though the plot leaves it out.
std::string date_text(const camera::MISC& m) {
  return strprintf("%04d-%02d-%02d", m.exp_date.year, m.exp_date.month, m.exp_date.day);
}
std::string time_text(const camera::MISC& m) {
  const station::TimeRecord& t = m.exp_time;
  return strprintf("%02d:%02d:%02d.%02d", t.hour, t.minute, t.second, t.hundredths);
}

std::string csv_table(const TemperatureLog& log) {
  // Heading and rows walk the same arrays in the same order, which keeps them in step: 3 + 5 * 5 +
  // 6 = 34 columns.
  std::string out = "date,time,camera";
  for (const Channel& c : kChannels)
    for (const char* v : {"current", "min", "max", "average", "count"})
      out += strprintf(",%s_%s", c.name, v);
  for (const Status& s : kStatus) out += std::string(",") + s.name;
  out += "\n";
  for (const camera::MISC& m : log.records) {
    out += date_text(m) + "," + time_text(m) + strprintf(",%d", m.cam_no);
    for (const Channel& c : kChannels) {
      const camera::TempStats& t = m.*c.stats;
      // Readings are stored in tenths of a degree, so -398 prints as -39.8. A channel with a count
      // of 0 still prints its values, to keep the columns fixed.
      out += strprintf(",%.1f,%.1f,%.1f,%.1f,%d", degrees(t.current), degrees(t.min),
                       degrees(t.max), degrees(t.average), t.count);
    }
    for (const Status& s : kStatus) out += strprintf(",%d", m.*s.value);
    out += "\n";
  }
  return out;
}

std::string text_table(const TemperatureLog& log) {
  std::string out = "date       time        cam";
  // The spacing matches the row format below: 6 characters for a value, 3 for the count. Change
  // both together.
  for (const Channel& c : kChannels) out += strprintf("  %6s    min    max    avg   n", c.name);
  for (const Status& s : kStatus) out += strprintf("  %s", s.name);
  out += "\n";
  for (const camera::MISC& m : log.records) {
    out += date_text(m) + " " + time_text(m) + strprintf("  %2d", m.cam_no);
    for (const Channel& c : kChannels) {
      const camera::TempStats& t = m.*c.stats;
      out += strprintf("  %6.1f %6.1f %6.1f %6.1f %3d", degrees(t.current), degrees(t.min),
                       degrees(t.max), degrees(t.average), t.count);
    }
    // The name's length is the field width, so a value ends under its heading unless it is longer
    // than the name.
    for (const Status& s : kStatus) out += strprintf("  %*d", int(std::strlen(s.name)), m.*s.value);
    out += "\n";
  }
  return out;
}

// ---- the plot ----

constexpr int kPlotWidth = 960;
constexpr int kPanelHeight = 240;
// Margins around a panel's plot area: value labels go on the left, title and legend above, time
// labels below. They leave 892 by 192 pixels.
constexpr int kLeft = 52, kRight = 16, kTop = 22, kBottom = 26;
constexpr Rgb kBackground{16, 16, 24}, kFrame{150, 150, 160}, kGrid{48, 48, 60},
    kLabel{210, 210, 220};
// Times are in hundredths of a second, so this is 180000.
constexpr int64_t kGapBreak = 30 * 60 * 100;  // no line across half an hour without records

struct Point {
  int64_t at;
  double value;
};

// A step of 1, 2 or 5 times a power of ten giving at most about eight ticks over `span`.
double nice_step(double span) {
  // Starting at 1 means the step is never finer than a whole degree. A span of 30 tries 1 (30
  // ticks), then 2 (15), and returns 5 (6).
  double step = 1;
  while (span / step > 8) {
    for (double m : {2.0, 2.5, 2.0}) {  // 1 -> 2 -> 5 -> 10
      step *= m;
      if (span / step <= 8) return step;
    }
  }
  return step;
}

void draw_panel(Canvas& canvas, int top, int cam, const std::vector<camera::MISC>& records,
                int64_t first, int64_t last) {
  // Points are collected for all channels before anything is drawn, because the shared vertical
  // scale needs the lowest and highest of them.
  std::vector<std::vector<Point>> series(std::size(kChannels));
  double low = INFINITY, high = -INFINITY;
  for (const camera::MISC& m : records) {
    std::optional<int64_t> at = exposure_start(m);
    if (!at) continue;
    for (size_t c = 0; c < std::size(kChannels); ++c) {
      const camera::TempStats& t = m.*kChannels[c].stats;
      if (t.count == 0) continue;  // a block without readings since it was cleared
      double v = degrees(t.current);
      series[c].push_back({*at, v});
      low = std::min(low, v), high = std::max(high, v);
    }
  }
  int x0 = kLeft, x1 = kPlotWidth - kRight, y0 = top + kTop, y1 = top + kPanelHeight - kBottom;
  canvas.text(x0, top + 6, strprintf("CAMERA %d", cam), kLabel);
  int lx = x1;
  // Laid out from the right edge, last channel first, so the legend reads left to right in
  // kChannels order.
  for (size_t c = std::size(kChannels); c-- > 0;) {
    lx -= Canvas::text_width(kChannels[c].label) + 16;
    canvas.fill(lx, top + 8, 8, 4, kChannels[c].colour);
    canvas.text(lx + 11, top + 6, kChannels[c].label, kLabel);
  }
  if (low > high) low = high = 0;  // no readings: an empty panel
  // A span of at least one degree keeps the scale's height above zero when the readings are all
  // equal.
  double step = nice_step(std::max(high - low, 1.0));
  // Both ends move out to a whole step plus half a step, so curves stay off the frame. Readings
  // from -42.3 to 21.5 take a step of 10 and a scale from -55 to 35.
  low = std::floor(low / step) * step - step / 2;
  high = std::ceil(high / step) * step + step / 2;
  // Rows count downwards, so the value is subtracted from the bottom edge to put warmer readings
  // higher.
  auto y_of = [&](double v) { return int(std::lround(y1 - (v - low) * (y1 - y0) / (high - low))); };
  auto x_of = [&](int64_t t) {
    // With a single moment in the log the division would be by zero, so the point goes in the
    // middle.
    return last == first ? (x0 + x1) / 2 : int(x0 + (t - first) * (x1 - x0) / (last - first));
  };
  for (double v = std::ceil(low / step) * step; v <= high; v += step) {
    int y = y_of(v);
    canvas.line(x0, y, x1, y, kGrid);
    // Rounding up a small negative quotient gives negative zero, which %g would print as "-0".
    std::string label = strprintf("%g", v == 0 ? 0.0 : v);
    canvas.text(x0 - 6 - Canvas::text_width(label), y - 3, label, kLabel);
  }
  for (const TimeTick& tick : time_ticks(first, last, 12)) {
    int x = x_of(tick.at);
    canvas.line(x, y0, x, y1, kGrid);
    canvas.line(x, y1, x, y1 + 4, kFrame);
    canvas.text(x - Canvas::text_width(tick.label) / 2, y1 + 8, tick.label, kLabel);
  }
  canvas.line(x0, y0, x1, y0, kFrame), canvas.line(x0, y1, x1, y1, kFrame);
  canvas.line(x0, y0, x0, y1, kFrame), canvas.line(x1, y0, x1, y1, kFrame);
  // Drawn after grid and frame, so the curves lie on top of them.
  for (size_t c = 0; c < series.size(); ++c) {
    const std::vector<Point>& s = series[c];
    for (size_t i = 0; i < s.size(); ++i) {
      int x = x_of(s[i].at), y = y_of(s[i].value);
      // The gap is measured to the channel's previous reading. A first reading, or one after a
      // long gap, gets a 3 by 3 dot so that it shows even without a line.
      if (i > 0 && s[i].at - s[i - 1].at <= kGapBreak)
        canvas.line(x_of(s[i - 1].at), y_of(s[i - 1].value), x, y, kChannels[c].colour);
      else
        canvas.fill(x - 1, y - 1, 3, 3, kChannels[c].colour);
    }
  }
}

}  // namespace

TemperatureLog parse_temperature_log(std::span<const uint8_t> file) {
  TemperatureLog log;
  size_t whole = file.size() / sizeof(camera::MISC);
  log.records.resize(whole);
  // Copying needs no alignment of the input bytes, but relies on MISC having the file's layout. An
  // empty input is skipped because its data pointer may be null.
  if (whole) std::memcpy(log.records.data(), file.data(), whole * sizeof(camera::MISC));
  log.trailing_bytes = file.size() - whole * sizeof(camera::MISC);
  return log;
}

std::string temperature_table(const TemperatureLog& log, bool csv) {
  return csv ? csv_table(log) : text_table(log);
}

Picture temperature_plot(const TemperatureLog& log) {
  std::map<int, std::vector<camera::MISC>> by_camera;
  int64_t first = INT64_MAX, last = INT64_MIN;
  for (const camera::MISC& m : log.records) {
    // Grouped before the date is checked, so a camera whose records all lack a valid date still
    // gets a panel. The map orders panels by camera number.
    by_camera[m.cam_no].push_back(m);
    if (std::optional<int64_t> at = exposure_start(m)) {
      first = std::min(first, *at);
      last = std::max(last, *at);
    }
  }
  // Still crossed over when no record had a valid date; equal values give the time axis a defined
  // span.
  if (first > last) first = last = 0;
  if (by_camera.empty()) by_camera[0];  // an empty log still gives a (blank) panel
  // The extra 14 rows hold the caption below the last panel.
  Canvas canvas(kPlotWidth, kPanelHeight * int(by_camera.size()) + 14, kBackground);
  int top = 0;
  for (const auto& [cam, records] : by_camera) {
    draw_panel(canvas, top, cam, records, first, last);
    top += kPanelHeight;
  }
  // A log with one record also has first equal to last, so the empty check is what separates the
  // two captions.
  std::string span = first == last && log.records.empty()
                         ? "NO RECORDS"
                         : "TEMPERATURES (DEGREES) " + date_of(first) + " TO " + date_of(last);
  canvas.text(kLeft, top + 2, span, kLabel);
  return canvas.picture();
}

}  // namespace qxfile
