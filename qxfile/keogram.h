// Keograms, the summary of an aurora night: time along the horizontal axis (a time grid,
// gaps in the sampling left dark and marked below the picture), and up the vertical axis
// the line of sky through the zenith of each image: north-south for the keogram (north
// towards line 0, as the station's images have it), east-west for the ewogram (east
// towards pixel 0, the sky seen from below). A channel is one filter's lines, stretched on
// its own; one channel is drawn grey, three in red, green and blue, the colour keogram.
// Counts at the converter's ceiling are white.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qxfile/picture.h"
#include "qxfile/station_image.h"
#include "qxfile/stretch.h"
#include "qxfile/time_grid.h"

namespace qxfile {

enum class SkyAxis { kNorthSouth, kEastWest };

// Where the zenith (the CCD's centre) falls in an image, as line and pixel of the image.
struct Zenith {
  int line, pixel;
};
Zenith zenith_of(const StationImage& image);

// The line of one image through its zenith, in image order (north or east first).
struct SkyLine {
  int64_t start;  // hundredths since 1970, station clock
  uint16_t ceiling;
  int zenith;  // index of the zenith in `counts`
  std::vector<uint16_t> counts;
};
SkyLine sky_line(const StationImage& image, int64_t start, SkyAxis axis);

struct Channel {
  std::string name;  // for the caption: "6300 CAM 0"
  Rgb colour;        // where it is drawn in a colour keogram
  std::vector<SkyLine> lines;
};

// One panel per axis asked for, each with the same channels (1 or 3).
struct KeogramPanels {
  bool colour = false;  // channels in their colours (else one channel, grey)
  std::vector<SkyAxis> axes;
  std::vector<std::vector<Channel>> channels;  // [panel][channel]
};

struct KeogramStyle {
  int64_t interval = 0;  // hundredths a column; 0: the sampling cadence
  int min_width = 480;   // pixels of the time axis at least
  std::string title;     // first words of the caption
};

// The picture: the panels one above the other on one time axis, the gap marks (a row per
// channel) below them, the axis with its labels, and the caption with the images' span,
// the interval and each channel's stretch.
Picture render_keogram(const KeogramPanels& panels, const KeogramStyle& style);

// The stretch each channel gets (over all its lines, all panels).
Stretch channel_stretch(const std::vector<const Channel*>& lines_of_channel);

// The grid the panels are drawn on: the cadence is the sparsest channel's.
TimeGrid keogram_grid(const KeogramPanels& panels, const KeogramStyle& style);

// Geometry of the picture, for readers of it.
constexpr int kAxisMargin = 14;  // pixels left of the keogram for N, Z and S
constexpr int kGapRow = 2;       // pixels of each channel's gap mark row

}  // namespace qxfile
