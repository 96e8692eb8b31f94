// Grouping images' lines into grey and colour keograms.
#include "qxfile/keogram_sets.h"

#include <map>

#include "qxfile/station_names.h"
#include "qxfile/text.h"

namespace qxfile {

namespace {

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char above 127 can have.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<SkyAxis> axes(bool ewogram) {
  if (ewogram) return {SkyAxis::kNorthSouth, SkyAxis::kEastWest};
  return {SkyAxis::kNorthSouth};
}

// The panels of channels, each a list of lines.
KeogramPanels panels_of(const std::vector<std::vector<const ImageLines*>>& channels,
                        const std::vector<std::string>& names, const std::vector<Rgb>& colours,
                        bool colour, bool ewogram) {
  KeogramPanels panels;
  panels.colour = colour;
  panels.axes = axes(ewogram);
  // Each axis gets all the channels in the same order, as render_keogram needs to find channel k
  // in each panel. The names and colours must be as many as the channels. The lines are copied, so
  // the panels do not depend on the caller's list afterwards.
  for (SkyAxis axis : panels.axes) {
    std::vector<Channel> row;
    for (size_t k = 0; k < channels.size(); ++k) {
      Channel c{names[k], colours[k], {}};
      for (const ImageLines* l : channels[k])
        c.lines.push_back(axis == SkyAxis::kNorthSouth ? l->north_south : l->east_west);
      row.push_back(std::move(c));
    }
    panels.channels.push_back(std::move(row));
  }
  return panels;
}

}  // namespace

// Takes both lines at once, whether or not an ewogram is wanted, so the image itself need not be
// kept once this returns.
ImageLines image_lines(const StationImage& image, int64_t start) {
  const camera::MISC& m = image.records.misc;
  return {{m.cam_no, m.filter_wheel, m.exp_type},
          field_text(m.filter_name),
          sky_line(image, start, SkyAxis::kNorthSouth),
          sky_line(image, start, SkyAxis::kEastWest)};
}

// An empty filter name or an unknown exposure type is left out of the title; camera and filter
// number are always there.
std::string kind_title(const ImageKind& kind, const std::string& filter_name) {
  std::string title = strprintf("CAM %d FILTER %d", kind.camera, kind.filter);
  if (!filter_name.empty()) title += " " + filter_name;
  if (const ExposureType* type = exposure_type(uint8_t(kind.type)))
    title += " " + upper(type->name);
  return title;
}

// Puts all the lines in one channel without checking their kinds, and names it after the first
// line's filter, or "GREY" if that has no name. Callers must pass lines of one kind.
KeogramPanels grey_panels(const std::vector<ImageLines>& lines, bool ewogram) {
  std::vector<const ImageLines*> all;
  for (const ImageLines& l : lines) all.push_back(&l);
  std::string name = lines.empty() ? "" : lines.front().filter_name;
  return panels_of({all}, {name.empty() ? std::string("GREY") : name}, {{255, 255, 255}}, false,
                   ewogram);
}

std::optional<KeogramPanels> colour_panels(const std::vector<ImageLines>& lines, int type,
                                           std::optional<int> camera, const ColourMap& map,
                                           bool ewogram, std::string* why) {
  // For each colour, the images of each camera through its filter.
  std::map<int, std::map<int, std::vector<const ImageLines*>>> found;
  std::map<int, std::string> filter_of;
  for (const ImageLines& l : lines) {
    // Filters that give no colour in the map are skipped below, as are images of another type or
    // an unwanted camera here.
    if (l.kind.type != type || (camera && l.kind.camera != *camera)) continue;
    if (std::optional<int> k = colour_of_filter(l.filter_name, map)) {
      found[*k][l.kind.camera].push_back(&l);
      filter_of[*k] = l.filter_name;
    }
  }
  // Two colours are enough: the picture then has two channels and the third colour adds nothing.
  if (found.size() < 2) {
    *why = strprintf("%zu of the three colours found among the filters", found.size());
    return std::nullopt;
  }
  std::vector<std::vector<const ImageLines*>> channels;
  std::vector<std::string> names;
  std::vector<Rgb> colours;
  for (auto& [k, by_camera] : found) {
    auto most = by_camera.begin();
    // Only a strictly larger count replaces the choice, and the map runs by rising camera number,
    // so of two cameras with 40 images each the lower number is kept. A list is created only when
    // a line is added, so none is empty.
    for (auto it = by_camera.begin(); it != by_camera.end(); ++it)
      if (it->second.size() > most->second.size()) most = it;
    channels.push_back(most->second);
    names.push_back(strprintf("%s CAM %d", most->second.front()->filter_name.c_str(), most->first));
    colours.push_back(kChannelColours[k]);
  }
  return panels_of(channels, names, colours, true, ewogram);
}

}  // namespace qxfile
