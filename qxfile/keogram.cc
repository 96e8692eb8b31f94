// Lines of sky through the zenith and the keogram picture drawn from them.
#include "qxfile/keogram.h"

#include <algorithm>

#include "qxfile/pixel_stats.h"
#include "qxfile/station_names.h"
#include "qxfile/text.h"

namespace qxfile {

namespace {

// Dark rows below each panel, the last one included, so they also part the panels from the gap
// marks.
constexpr int kPanelGap = 2;
constexpr int kTickHeight = 5;
constexpr int kLineHeight = 10;  // a text line with its spacing
constexpr int kRightMargin = 4;
constexpr Rgb kInk{220, 220, 220}, kBackground{0, 0, 0}, kWhite{255, 255, 255};
constexpr Rgb kGapMark{255, 96, 0};  // the gap marks of a grey keogram

// For each column of the grid, the line drawn there (the latest image nearest its
// time), or -1 where there is none: a gap.
std::vector<int> lines_by_column(const Channel& channel, const TimeGrid& grid) {
  std::vector<int> at(size_t(grid.columns), -1);
  for (size_t i = 0; i < channel.lines.size(); ++i) {
    int c = grid.column_of(channel.lines[i].start);
    // Images off the grid are dropped. Where several fall in one column the latest start wins,
    // whatever their order in the list: with 21:00:10 and 21:00:20 in one column, the second is
    // drawn. At equal starts the one further down the list wins.
    if (c >= 0 && c < grid.columns &&
        (at[c] < 0 || channel.lines[at[c]].start <= channel.lines[i].start))
      at[c] = int(i);
  }
  return at;
}

// The longest line decides the height, and draw_panel scales the shorter ones up to it: beside 512
// counts, a line of 256 has each count drawn on two rows. Starting from 1 keeps the height above
// zero for a panel without lines.
int panel_height(const std::vector<Channel>& channels) {
  int h = 1;
  for (const Channel& c : channels)
    for (const SkyLine& l : c.lines) h = std::max(h, int(l.counts.size()));
  return h;
}

// The zenith's row in a panel: where most of its lines have it.
int zenith_row(const std::vector<Channel>& channels, int height) {
  // Each zenith is scaled to the panel's height, as draw_panel scales the counts: index 64 of 128
  // counts stands at row 128 of 256. Lines without counts are left out, which also avoids dividing
  // by zero.
  std::vector<int> rows;
  for (const Channel& c : channels)
    for (const SkyLine& l : c.lines)
      if (!l.counts.empty()) rows.push_back(int(int64_t(l.zenith) * height / int(l.counts.size())));
  if (rows.empty()) return height / 2;
  // The middle value of the rows, found without a full sort. A few images of another region do not
  // move it: of 128, 72 and 128 it takes 128.
  std::nth_element(rows.begin(), rows.begin() + rows.size() / 2, rows.end());
  return rows[rows.size() / 2];
}

// Names a colour by its strongest component. Equal components go to red before green and green
// before blue, so white would give R.
std::string colour_letter(const Rgb& c) {
  return c.r >= c.g && c.r >= c.b ? "R" : c.g >= c.b ? "G" : "B";
}

// Whole minutes are written as minutes, the rest as seconds with up to four significant digits:
// 12000 hundredths give "2 MIN", 6150 give "61.5 S".
std::string interval_text(int64_t hundredths) {
  if (hundredths % 6000 == 0)
    return strprintf("%lld MIN", static_cast<long long>(hundredths / 6000));
  return strprintf("%.4g S", hundredths / 100.0);
}

// The caption's pieces, joined into lines no wider than `width`.
std::vector<std::string> wrap(const std::vector<std::string>& pieces, int width) {
  std::vector<std::string> lines;
  for (const std::string& p : pieces) {
    // The two spaces that part the pieces are measured too. A piece is never split: one wider than
    // the whole width gets a line to itself and runs past it.
    if (!lines.empty() && Canvas::text_width(lines.back() + "  " + p) <= width)
      lines.back() += "  " + p;
    else
      lines.push_back(p);
  }
  return lines;
}

// Paints the panel pixel by pixel as the sum of its channels, then the marks in the left margin.
// The stretches come from the caller, so that a channel looks alike in each panel.
void draw_panel(Canvas& canvas, int top, SkyAxis axis, const std::vector<Channel>& channels,
                bool colour, const std::vector<Stretch>& stretches, const TimeGrid& grid) {
  const int height = panel_height(channels);
  std::vector<std::vector<int>> at;
  for (const Channel& c : channels) at.push_back(lines_by_column(c, grid));
  for (int col = 0; col < grid.columns; ++col) {
    for (int y = 0; y < height; ++y) {
      int r = 0, g = 0, b = 0;
      bool saturated = false;
      for (size_t k = 0; k < channels.size(); ++k) {
        // A channel without an image here adds nothing. If all are missing, the sum stays black,
        // which is how a gap becomes dark.
        if (at[k][col] < 0) continue;
        const SkyLine& line = channels[k].lines[at[k][col]];
        // Spreads the counts over the height. As y stays below height, the index stays below the
        // size: with 128 counts on 256 rows, row 255 reads count 127.
        uint16_t v = line.counts[size_t(y) * line.counts.size() / height];
        // One saturated channel is enough to turn the pixel white, whatever the others hold.
        saturated = saturated || v >= line.ceiling;
        int grey = stretches[k].grey(v);
        const Rgb& c = colour ? channels[k].colour : kWhite;
        r += c.r * grey / 255, g += c.g * grey / 255, b += c.b * grey / 255;
      }
      // Channels whose colours share a component can add up to more than 255; without the limit
      // the conversion to uint8_t would wrap round to a dark value.
      Rgb px = saturated ? kWhite
                         : Rgb{uint8_t(std::min(r, 255)), uint8_t(std::min(g, 255)),
                               uint8_t(std::min(b, 255))};
      canvas.fill(kAxisMargin + col * grid.column_width, top + y, grid.column_width, 1, px);
    }
  }
  // The first count of a line is drawn at the top, so north or east stands there.
  const char* ends = axis == SkyAxis::kNorthSouth ? "NS" : "EW";
  canvas.text(2, top, std::string(1, ends[0]), kInk);
  canvas.text(2, top + height - Canvas::text_height(), std::string(1, ends[1]), kInk);
  int z = top + zenith_row(channels, height);
  int zy = std::clamp(z - Canvas::text_height() / 2, top + Canvas::text_height() + 1,
                      top + height - 2 * Canvas::text_height() - 1);
  if (height >= 3 * Canvas::text_height() + 2) canvas.text(2, zy, "Z", kInk);
  canvas.fill(kAxisMargin - 4, z, 3, 1, kInk);
}

}  // namespace

Zenith zenith_of(const StationImage& image) {
  const camera::CAM_EXP& e = image.records.exp;
  // Image line i is CCD line (512 - corg - cols) + i * sbin, pixel j CCD column rorg + j
  // * pbin; the zenith stands over the CCD's centre.
  int line = (kImagingSize / 2 - (kImagingSize - e.corg - e.cols)) / std::max<int>(1, e.sbin);
  int pixel = (kImagingSize / 2 - e.rorg) / std::max<int>(1, e.pbin);
  // If the region read out does not contain the centre, the nearest edge stands in for the zenith,
  // so the indices are valid for sky_line. This needs an image of at least one line and one pixel.
  return {std::clamp(line, 0, image.lines - 1), std::clamp(pixel, 0, image.width - 1)};
}

// Holds one coordinate at the zenith and walks the other over the whole image. The counts are
// copied as they are; stretching and whitening wait until the channel is drawn.
SkyLine sky_line(const StationImage& image, int64_t start, SkyAxis axis) {
  Zenith z = zenith_of(image);
  SkyLine line{start, converter_ceiling(image.records.sys), 0, {}};
  if (axis == SkyAxis::kNorthSouth) {
    line.zenith = z.line;
    for (int l = 0; l < image.lines; ++l) line.counts.push_back(image.at(l, z.pixel));
  } else {
    line.zenith = z.pixel;
    for (int p = 0; p < image.width; ++p) line.counts.push_back(image.at(z.line, p));
  }
  return line;
}

Stretch channel_stretch(const std::vector<const Channel*>& parts) {
  // Saturated counts are white whatever the stretch: they do not decide it, so a night
  // with the moon in the field keeps its contrast.
  Histogram counts;
  uint16_t ceiling = 1;
  for (const Channel* c : parts)
    for (const SkyLine& l : c->lines) {
      for (uint16_t v : l.counts)
        if (v < l.ceiling) counts.add(v);
      // Images may differ in ceiling: each count is judged by its own image's, while the stretch
      // is given the highest of them.
      ceiling = std::max(ceiling, l.ceiling);
    }
  return auto_stretch(counts, ceiling);
}

// Reads the first panel only, since the others hold the same images along another axis. An
// interval set in the style is used as it is.
TimeGrid keogram_grid(const KeogramPanels& panels, const KeogramStyle& style) {
  std::vector<int64_t> all;
  int64_t interval = style.interval;
  if (!panels.channels.empty())
    for (const Channel& c : panels.channels.front()) {
      std::vector<int64_t> starts;
      for (const SkyLine& l : c.lines) starts.push_back(l.start);
      // A single image has no cadence. Taking the largest keeps a slow filter free of false gaps:
      // with one channel each minute and another each two minutes, the columns are two minutes
      // wide.
      if (style.interval == 0 && starts.size() > 1)
        interval = std::max(interval, sampling_cadence(starts));
      all.insert(all.end(), starts.begin(), starts.end());
    }
  return time_grid(all, interval, style.min_width);
}

Picture render_keogram(const KeogramPanels& panels, const KeogramStyle& style) {
  const TimeGrid grid = keogram_grid(panels, style);
  // A named empty list, so that `first` can be a reference in both cases without copying the
  // channels.
  const std::vector<Channel> none;
  const std::vector<Channel>& first = panels.channels.empty() ? none : panels.channels.front();
  std::vector<Stretch> stretches;
  for (size_t k = 0; k < first.size(); ++k) {
    std::vector<const Channel*> parts;
    // Takes channel k from each panel, so the panels must list the same channels in the same
    // order. One stretch then covers both the keogram and the ewogram.
    for (const auto& panel : panels.channels) parts.push_back(&panel[k]);
    stretches.push_back(channel_stretch(parts));
  }
  std::vector<int64_t> starts;
  for (const Channel& c : first)
    for (const SkyLine& l : c.lines) starts.push_back(l.start);
  std::vector<std::string> pieces = {style.title};
  if (!starts.empty()) {
    // The starts were gathered channel by channel and so are not in time order as a whole.
    auto [lo, hi] = std::minmax_element(starts.begin(), starts.end());
    std::string from = iso_time(*lo), to = iso_time(*hi);
    // Cuts the date (the first 10 characters) and the hours and minutes (5 from position 11) out
    // of the ISO time. The second date is shown only when it differs: "2026-03-31 21:00 TO
    // 2026-04-01 04:48".
    pieces.push_back(from.substr(0, 10) + " " + from.substr(11, 5) + " TO " +
                     (to.substr(0, 10) == from.substr(0, 10) ? "" : to.substr(0, 10) + " ") +
                     to.substr(11, 5));
  }
  pieces.push_back(strprintf("%zu IMAGES", starts.size()));
  pieces.push_back("A COLUMN " + interval_text(grid.interval));
  for (size_t k = 0; k < first.size(); ++k)
    pieces.push_back((panels.colour ? colour_letter(first[k].colour) + " " : "") + first[k].name +
                     strprintf(" STRETCH %d-%d", stretches[k].black, stretches[k].white));
  pieces.push_back("MARKS BELOW: NO IMAGE");

  const int width = kAxisMargin + grid.width() + kRightMargin;
  // The caption starts at x = 2, so 4 pixels less leaves 2 free on each side.
  std::vector<std::string> caption = wrap(pieces, width - 4);
  int height = 0;
  std::vector<int> tops;
  for (const auto& panel : panels.channels) {
    tops.push_back(height);
    height += panel_height(panel) + kPanelGap;
  }
  // From here down each part starts where the one above ends. With one panel of 256 rows and one
  // channel: gap marks at 258, axis at 262, labels at 269, caption at 281. Each further channel
  // moves the last three down by 3 rows.
  const int gaps_top = height;
  const int gap_rows = int(first.size());
  const int axis_top = gaps_top + gap_rows * (kGapRow + 1) + 1;
  const int labels_top = axis_top + kTickHeight + 2;
  const int caption_top = labels_top + kLineHeight + 2;
  Canvas canvas(width, caption_top + int(caption.size()) * kLineHeight, kBackground);
  for (size_t p = 0; p < panels.channels.size(); ++p)
    draw_panel(canvas, tops[p], panels.axes[p], panels.channels[p], panels.colour, stretches, grid);
  for (size_t k = 0; k < first.size(); ++k) {
    // Gaps are found for each channel by itself. In a colour keogram a mark in the channel's
    // colour tells which filter is missing while the others still draw the column.
    std::vector<int> at = lines_by_column(first[k], grid);
    Rgb mark = panels.colour ? first[k].colour : kGapMark;
    for (int col = 0; col < grid.columns; ++col)
      if (at[col] < 0)
        canvas.fill(kAxisMargin + col * grid.column_width, gaps_top + int(k) * (kGapRow + 1),
                    grid.column_width, kGapRow, mark);
  }
  canvas.fill(kAxisMargin, axis_top, grid.width(), 1, kInk);
  for (const GridTick& t : grid_ticks(grid, kAxisMargin, kRightMargin)) {
    canvas.fill(kAxisMargin + t.x, axis_top, 1, kTickHeight, kInk);
    if (!t.label.empty()) canvas.text(kAxisMargin + t.label_x, labels_top, t.label, kInk);
  }
  for (size_t i = 0; i < caption.size(); ++i)
    canvas.text(2, caption_top + int(i) * kLineHeight, caption[i], kInk);
  return canvas.picture();
}

}  // namespace qxfile
