// The darks command: master darks and biases of the station's DARK and BIAS images.
#include <cmath>
#include <filesystem>
#include <map>

#include "qxfile/batch.h"
#include "qxfile/commands.h"
#include "qxfile/ordered_pool.h"
#include "qxfile/product_steps.h"
#include "qxfile/text.h"

namespace qxfile {

// Groups the input's dark and bias frames into sets and writes one median master per set into the
// library directory. The work goes through Batch::run_all in two steps: the first callback
// computes a master and touches just slot i of masters and failures, so several sets can run at
// once; the second reports unreadable frames, names the master and writes it. A set that yields no
// master is reported as a failure and the others still go on.
int run_darks(const DarksOptions& options, const Io& io) {
  int status = 0;
  std::optional<Gathered> g = gather_images(options.inputs, options.product, true, io, &status);
  if (!g) return status;
  std::error_code ec;
  // create_directories returns false for a directory that already exists, so that case is tested
  // first and not taken for a failure.
  if (!std::filesystem::is_directory(options.library, ec) &&
      !std::filesystem::create_directories(options.library, ec)) {
    std::fprintf(io.err, "qxfile: %s: cannot create the directory: %s\n", options.library.c_str(),
                 ec.message().c_str());
    return 1;
  }
  std::vector<DarkSet> sets = dark_sets(g->images, options.band);
  Batch batch(sets.size(), io.out, io.err, io.progress);
  report_failures(*g, batch);
  if (sets.empty()) {
    std::fprintf(io.err, "qxfile: %s: no dark or bias images\n", options.library.c_str());
    return 1;
  }
  std::vector<std::optional<Master>> masters(sets.size());
  std::vector<std::vector<PathError>> failures(sets.size());
  std::map<std::string, int> named;  // names given so far, and how often
  std::vector<std::string> names;
  for (const DarkSet& s : sets) names.push_back(s.frames.front().forms.front());
  // Each set's frames are held for its median: a few sets at once.
  unsigned jobs = std::max(1u, std::min(io.jobs, 4u));
  batch.run_all(
      names,
      [&](size_t i) -> StepResult {
        masters[i] = median_master(sets[i], &failures[i]);
        if (!masters[i]) return {"", "no frame of the set could be read", ""};
        return {};
      },
      jobs,
      [&](size_t i) {
        for (const auto& [path, error] : failures[i]) batch.fail(path, error);
        if (!masters[i]) return;
        Master& m = *masters[i];
        // The count is 1 for a new name and rises with each repeat. The map has no lock, so this
        // callback must run for one set at a time.
        name_apart(m, ++named[m.name]);
        std::string error;
        if (!write_master(options.library, m, g->clock, &error)) {
          batch.fail(options.library, error);
        } else {
          std::fprintf(io.out, "%s: %d frame%s, %s\n", m.name.c_str(), m.count,
                       m.count == 1 ? "" : "s",
                       std::isnan(m.temperature)
                           ? "no CCD temperature"
                           : strprintf("CCD %.1f to %.1f C", m.coldest, m.warmest).c_str());
          std::fflush(io.out);
        }
        // Frees the master once it is dealt with, so finished sets do not pile up in memory.
        masters[i].reset();
      });
  return batch.exit_status();
}

}  // namespace qxfile
