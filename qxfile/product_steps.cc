// The shared steps of the product commands.
#include "qxfile/product_steps.h"

namespace qxfile {

// Turns gathered images into their lines and tallies the calibrations used. collect_lines reports
// the gathering failures, runs the loading and reduction as a batch, then packs the results in the
// images' order.
void print_calibrations(const Calibrations& calibrations, const Io& io) {
  for (const auto& [note, count] : calibrations)
    std::fprintf(io.out, "qxfile: calibrated %d image%s with %s\n", count, count == 1 ? "" : "s",
                 note.c_str());
}

void report_failures(const Gathered& gathered, Batch& batch) {
  for (const auto& [path, error] : gathered.failures) batch.fail(path, error);
}

std::vector<std::string> image_paths(const std::vector<CatalogueEntry>& images) {
  std::vector<std::string> paths;
  // Each entry needs at least one form, as front() has no meaning on an empty list.
  for (const CatalogueEntry& e : images) paths.push_back(e.forms.front());
  return paths;
}

std::vector<ImageLines> collect_lines(const Gathered& g, Batch& batch, const Io& io,
                                      Calibrations* calibrations) {
  report_failures(g, batch);
  // One slot an image: jobs running at once write different elements, so they need no lock and the
  // order is kept.
  std::vector<std::optional<ImageLines>> slots(g.images.size());
  std::vector<std::string> notes(g.images.size());
  const DarkLibrary* darks = g.darks ? &*g.darks : nullptr;
  batch.run_all(
      image_paths(g.images),
      [&](size_t i) -> StepResult {
        Prepared p = prepare_image(g.images[i], darks);
        // The slot stays empty, and the loop below passes over it.
        if (!p.loaded) return {"", p.error, ""};
        slots[i] = image_lines(p.loaded->image, g.images[i].start);
        notes[i] = p.calibration;
        return {"", "", p.warning};
      },
      io.jobs);
  std::vector<ImageLines> lines;
  // The shared tally is touched only here, after the jobs, and counts only images that gave lines.
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) continue;
    lines.push_back(std::move(*slots[i]));
    if (!notes[i].empty()) ++(*calibrations)[notes[i]];
  }
  return lines;
}

}  // namespace qxfile
