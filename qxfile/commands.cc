// The per-file commands: info, expand, compress, fits, png, and templog.
#include "qxfile/commands.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "qxfile/batch.h"
#include "qxfile/fits_writer.h"
#include "qxfile/info.h"
#include "qxfile/lzw_files.h"
#include "qxfile/station_file.h"
#include "qxfile/stretch.h"
#include "qxfile/templog.h"
#include "qxfile/text.h"

namespace qxfile {

namespace fs = std::filesystem;

namespace {

struct Images {
  std::vector<std::string> files;
  std::vector<PathError> errors;
};

// The files of the inputs (directories searched).
Images find_images(const std::vector<std::string>& inputs) {
  Images images;
  images.files = expand_inputs(inputs, &images.errors);
  return images;
}

// Runs `step` on each loaded image, `jobs` at once, outputs joined by `separator`.
int over_images(const Images& images, const Io& io, unsigned jobs,
                const std::function<StepResult(LoadedImage&)>& step, std::string separator = "") {
  Batch batch(images.files.size(), io.out, io.err, io.progress, std::move(separator));
  // Search errors count as failures before any image is worked on, so the status is 1 even when
  // every image then succeeds.
  for (const auto& [path, error] : images.errors) batch.fail(path, error);
  batch.run_all(
      images.files,
      [&](size_t i) -> StepResult {
        // Loading inside the step bounds memory: a loaded image lives only while its step runs, so
        // no more are held than steps are running.
        LoadResult r = load_image_file(images.files[i]);
        if (!r.loaded) return {"", r.error, r.warning};
        StepResult result = step(*r.loaded);
        // A result holds one warning: the step's own wins, and the one from loading is passed on
        // only when the step gave none.
        if (result.warning.empty()) result.warning = r.warning;
        return result;
      },
      jobs);
  return batch.exit_status();
}

// The files of a per-image product: every image named, or those of the span asked for;
// the site and the darks of the options. None with `status` set when it cannot go on.
std::optional<Images> product_images(const std::vector<std::string>& files,
                                     const ProductOptions& product, const Io& io, int* status,
                                     Gathered* gathered) {
  std::optional<Gathered> g = gather_images(files, product, true, io, status);
  if (!g) return std::nullopt;
  Images images = find_images(files);
  // Without a span, camera, filter or type every file found stays, even one absent from the
  // catalogue.
  if (span_given(product.span) || product.camera || product.filter || product.type) {
    std::set<std::string> chosen;
    // All forms of an image go in, so a file found in any of them is kept. Matching is by the
    // exact path string.
    for (const CatalogueEntry& e : g->images) chosen.insert(e.forms.begin(), e.forms.end());
    std::vector<std::string> kept;
    for (const std::string& f : images.files)
      if (chosen.count(f)) kept.push_back(f);
    images.files = std::move(kept);
  }
  *gathered = std::move(*g);
  return images;
}

// "qxfile: FILE: calibrated with NOTE" as the step's output, when there is a note.
std::string calibration_line(const LoadedImage& loaded, const std::string& note) {
  return note.empty() ? "" : "qxfile: " + loaded.path + ": calibrated with " + note + "\n";
}

// The output beside the input, or in `out_dir`: the input's name with `suffix` added.
std::string derived_path(const std::string& input, const std::string& out_dir, const char* suffix) {
  fs::path dir = out_dir.empty() ? fs::path(input).parent_path() : fs::path(out_dir);
  // The suffix is added to the whole name, not put in place of its extension: a/X.RAW with .fits
  // gives a/X.RAW.fits, or out/X.RAW.fits when out_dir is out.
  return (dir / (std::string(base_name(input)) + suffix)).string();
}

// Gives the paths the steps will write, through the same derived_path, so that steps_independent
// can judge them before a step runs. Inputs a/X and b/X, for one, meet in a single out_dir as the
// same output.
std::vector<std::string> derived_paths(const std::vector<std::string>& inputs,
                                       const std::string& out_dir, const char* suffix) {
  std::vector<std::string> outputs;
  for (const std::string& input : inputs) outputs.push_back(derived_path(input, out_dir, suffix));
  return outputs;
}

bool make_out_dir(const std::string& dir, const Io& io) {
  std::error_code ec;
  // An empty name means the outputs go beside their inputs, so there is nothing to make.
  if (dir.empty() || fs::is_directory(dir, ec) || fs::create_directories(dir, ec)) return true;
  std::fprintf(io.err, "qxfile: %s: cannot create the directory: %s\n", dir.c_str(),
               ec.message().c_str());
  return false;
}

int run_lzw(const std::vector<std::string>& files, const std::string& out, LzwDirection direction,
            bool force, const Io& io) {
  bool several = files.size() > 1;
  if (out == "-" && several) {
    std::fprintf(io.err, "qxfile: -o -: standard output takes one input\n");
    return 2;
  }
  if (names_output_directory(out, several) && !make_out_dir(out, io)) return 1;
  std::vector<std::optional<std::string>> outputs;
  // errors gets its full size now, since each slot is handed out by address and later looked up by
  // the file's index.
  std::vector<std::string> errors(files.size()), named;
  for (size_t i = 0; i < files.size(); ++i) {
    outputs.push_back(lzw_output_path(files[i], out, several, direction, &errors[i]));
    if (outputs.back()) named.push_back(*outputs.back());
  }
  // The cores go to the files first, the rest to each file's own expansion.
  const unsigned files_at_once =
      unsigned(std::min<size_t>(steps_independent(files, named) ? io.jobs : 1, files.size()));
  // With 8 jobs, 3 independent files run at once with 8 / 3 = 2 jobs each, and 20 files run 8 at
  // once with 1 each; files that are not independent run one by one with all 8. The inner max
  // keeps an empty list from dividing by zero.
  const unsigned jobs_a_file = std::max(1u, io.jobs / std::max(1u, files_at_once));
  Batch batch(files.size(), io.out, io.err, io.progress);
  batch.run_all(
      files,
      [&](size_t i) -> StepResult {
        // A file without an output path fails here, inside the batch, so its message comes in the
        // files' order and the others still run.
        if (!outputs[i]) return {"", errors[i], ""};
        return lzw_file(files[i], *outputs[i], direction, force, jobs_a_file);
      },
      files_at_once);
  return batch.exit_status();
}

}  // namespace

int run_info(const std::vector<std::string>& files, bool json, const Io& io) {
  // Judged from the argument as given, not from what the search finds: a directory with a single
  // image still yields a JSON array.
  bool one_file = files.size() == 1 && !fs::is_directory(files.front());
  Images images = find_images(files);
  if (!json) {
    return over_images(
        images, io, io.jobs,
        [](const LoadedImage& loaded) -> StepResult {
          return {info_text(loaded), "", ""};
        },
        "\n");
  }
  if (one_file)
    return over_images(images, io, 1, [](const LoadedImage& loaded) -> StepResult {
      return {info_json(loaded) + "\n", "", ""};
    });
  std::fputs("[", io.out);
  int status = over_images(
      images, io, io.jobs,
      [](const LoadedImage& loaded) -> StepResult {
        return {info_json(loaded), "", ""};
      },
      ",\n");
  std::fputs("]\n", io.out);
  return status;
}

int run_expand(const std::vector<std::string>& files, const std::string& out, bool force,
               const Io& io) {
  return run_lzw(files, out, LzwDirection::kExpand, force, io);
}

int run_compress(const std::vector<std::string>& files, const std::string& out, bool force,
                 const Io& io) {
  return run_lzw(files, out, LzwDirection::kCompress, force, io);
}

int run_fits(const std::vector<std::string>& files, const std::string& out_dir,
             const ProductOptions& product, bool calibrated, const Io& io) {
  // The calibrated step relies on g.darks, so a call without darks ends here, before a directory
  // is made.
  if (calibrated && product.darks.empty()) {
    std::fprintf(io.err, "qxfile: fits --calibrated: the master darks are wanted (--darks)\n");
    return 2;
  }
  if (!make_out_dir(out_dir, io)) return 1;
  int status = 0;
  Gathered g;
  std::optional<Images> images = product_images(files, product, io, &status, &g);
  if (!images) return status;
  // Images run at once only if the FITS writer allows threads and no output is written twice or
  // read as an input; otherwise one job takes them in turn.
  bool parallel = fits_writer_thread_safe() &&
                  steps_independent(images->files, derived_paths(images->files, out_dir, ".fits"));
  return over_images(*images, io, parallel ? io.jobs : 1, [&](LoadedImage& loaded) -> StepResult {
    StepResult r;
    FitsContext context{g.clock.site(), nullptr, ""};
    // context keeps a pointer to counts, so counts has to live until write_fits returns.
    std::vector<float> counts;
    if (calibrated) {
      // context.calibration serves two ends: with counts returned it is the note for the output
      // line, with none it is the reason for the failure, and no file is written.
      counts = g.darks->calibrated_counts(loaded.image, &context.calibration);
      if (counts.empty()) return {"", context.calibration, ""};
      context.calibrated = &counts;
      r.output = calibration_line(loaded, context.calibration);
    }
    write_fits(derived_path(loaded.path, out_dir, ".fits"), loaded, &r.error, context);
    return r;
  });
}

int run_png(const std::vector<std::string>& files, const std::string& out_dir,
            const ProductOptions& product, const Io& io) {
  if (!make_out_dir(out_dir, io)) return 1;
  int status = 0;
  Gathered g;
  std::optional<Images> images = product_images(files, product, io, &status, &g);
  if (!images) return status;
  bool parallel = steps_independent(images->files, derived_paths(images->files, out_dir, ".png"));
  return over_images(*images, io, parallel ? io.jobs : 1, [&](LoadedImage& loaded) -> StepResult {
    StepResult r;
    if (g.darks) r.output = calibration_line(loaded, g.darks->calibrate(loaded.image));
    write_png(derived_path(loaded.path, out_dir, ".png"), image_picture(loaded.image), &r.error);
    return r;
  });
}

int run_templog(const std::string& file, bool csv, const std::string& plot, const Io& io) {
  std::string error;
  std::optional<std::vector<uint8_t>> bytes = read_whole_file(file, &error);
  if (!bytes) {
    std::fprintf(io.err, "qxfile: %s: %s\n", file.c_str(), error.c_str());
    return 1;
  }
  TemperatureLog log = parse_temperature_log(*bytes);
  // The table is left out only when a plot is asked for without csv; with both, both are made.
  if (plot.empty() || csv) std::fputs(temperature_table(log, csv).c_str(), io.out);
  int status = 0;
  // Leftover bytes make the status 1 but stop nothing: any table is already out and a plot is
  // still drawn. In 500 bytes, two records take 456 and 44 are left over.
  if (log.trailing_bytes) {
    std::fprintf(io.err, "qxfile: %s: the last %zu bytes are not a whole 228-byte record\n",
                 file.c_str(), log.trailing_bytes);
    status = 1;
  }
  if (!plot.empty() && !write_png(plot, temperature_plot(log), &error)) {
    std::fprintf(io.err, "qxfile: %s: %s\n", plot.c_str(), error.c_str());
    status = 1;
  }
  return status;
}

}  // namespace qxfile
