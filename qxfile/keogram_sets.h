// The keograms of a set of images: each image's lines through the zenith taken once, then
// grouped into the grey keogram of one kind of image or the colour keogram of the filters
// that give red, green and blue.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qxfile/catalogue.h"
#include "qxfile/filter_colours.h"
#include "qxfile/keogram.h"

namespace qxfile {

struct ImageLines {
  ImageKind kind;
  std::string filter_name;
  SkyLine north_south, east_west;
};
ImageLines image_lines(const StationImage& image, int64_t start);

// "CAM 0 FILTER 2 6300 AURORAL".
std::string kind_title(const ImageKind& kind, const std::string& filter_name);

// The keogram (and the ewogram below it when asked) of lines all of one kind.
KeogramPanels grey_panels(const std::vector<ImageLines>& lines, bool ewogram);

// The colour keogram of the images of type `type`: each colour from the filter the map
// gives it (of the camera with the most such images, or only `camera`'s). None with `why`
// set when fewer than two colours are found.
std::optional<KeogramPanels> colour_panels(const std::vector<ImageLines>& lines, int type,
                                           std::optional<int> camera, const ColourMap& map,
                                           bool ewogram, std::string* why);

}  // namespace qxfile
