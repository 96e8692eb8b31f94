// The keogram command: a night's lines through the zenith of one kind of image, or of the
// three colour filters, into one picture.
#include <cmath>
#include <map>

#include "qxfile/batch.h"
#include "qxfile/commands.h"
#include "qxfile/keogram_sets.h"
#include "qxfile/product_steps.h"
#include "qxfile/text.h"

namespace qxfile {

// Returns 2 for a colour map that cannot be parsed and 1 when no picture can be drawn or written.
// Otherwise the batch decides, so the picture may be complete while damaged inputs still make the
// status 1.
int run_keogram(const KeogramOptions& options, const Io& io) {
  ColourMap map{};
  std::string error;
  if (!options.rgb.empty()) {
    std::optional<ColourMap> given = parse_colour_map(options.rgb, &error);
    if (!given) {
      std::fprintf(io.err, "qxfile: %s\n", error.c_str());
      return 2;
    }
    map = *given;
  }
  int status = 0;
  std::optional<Gathered> g = gather_images(options.inputs, options.product, false, io, &status);
  if (!g) return status;
  Batch batch(g->images.size(), io.out, io.err, io.progress);
  Calibrations calibrations;
  std::vector<ImageLines> lines = collect_lines(*g, batch, io, &calibrations);
  print_calibrations(calibrations, io);
  KeogramStyle style;
  // The option is in seconds, the style in hundredths. Rounding matters: 0.29 * 100 is slightly
  // below 29 in floating point and would be cut to 28.
  style.interval = std::llround(options.interval * 100);
  std::optional<KeogramPanels> panels;
  if (options.colour) {
    int type = options.product.type.value_or(1);
    panels = colour_panels(lines, type, options.product.camera, map, options.ewogram, &error);
    if (!panels) error = "no colour keogram: " + error;
    style.title = "COLOUR KEOGRAM";
  } else {
    // A grey keogram has a single channel with one stretch, so lines of different cameras, filters
    // or types must not be mixed in it. The counts of each kind serve the message below.
    std::map<ImageKind, int> kinds;
    for (const ImageLines& l : lines) ++kinds[l.kind];
    // Exactly one kind means that there is at least one line, so front() is valid.
    if (kinds.size() == 1) {
      panels = grey_panels(lines, options.ewogram);
      style.title = kind_title(lines.front().kind, lines.front().filter_name);
    } else if (kinds.empty()) {
      error = "no images to draw";
    } else {
      std::string list;
      for (const auto& [k, n] : kinds)
        list += strprintf("%scamera %d filter %d type %d: %d", list.empty() ? "" : ", ", k.camera,
                          k.filter, k.type, n);
      error = "images of several kinds (" + list + "); choose with --camera, --filter and --type";
    }
  }
  // The reasons for having no panels meet here, before write_png, so a failed run leaves the
  // output path untouched.
  if (!panels) {
    std::fprintf(io.err, "qxfile: %s: %s\n", options.output.c_str(), error.c_str());
    return 1;
  }
  if (!g->span.night.empty()) style.title += "  NIGHT OF " + g->span.night;
  if (!write_png(options.output, render_keogram(*panels, style), &error)) {
    std::fprintf(io.err, "qxfile: %s: %s\n", options.output.c_str(), error.c_str());
    return 1;
  }
  return batch.exit_status();
}

}  // namespace qxfile
