// The per-file commands: info, expand, compress, fits, png, and templog.
#include "qxfile/commands.h"

#include <filesystem>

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

// Runs `step` on each loaded image of `files` (the inputs, directories searched).
int over_images(const std::vector<std::string>& inputs, const Io& io,
                const std::function<StepResult(const LoadedImage&)>& step) {
  std::vector<PathError> errors;
  std::vector<std::string> files = expand_inputs(inputs, &errors);
  Batch batch(files.size(), io.out, io.err, io.progress);
  for (const auto& [path, error] : errors) batch.fail(path, error);
  for (const std::string& file : files) {
    batch.run(file, [&]() -> StepResult {
      LoadResult r = load_image_file(file);
      if (!r.loaded) return {"", r.error};
      return step(*r.loaded);
    });
  }
  return batch.exit_status();
}

// The output beside the input, or in `out_dir`: the input's name with `suffix` added.
std::string derived_path(const std::string& input, const std::string& out_dir, const char* suffix) {
  fs::path dir = out_dir.empty() ? fs::path(input).parent_path() : fs::path(out_dir);
  return (dir / (std::string(base_name(input)) + suffix)).string();
}

bool make_out_dir(const std::string& dir, const Io& io) {
  std::error_code ec;
  if (dir.empty() || fs::is_directory(dir, ec) || fs::create_directories(dir, ec)) return true;
  std::fprintf(io.err, "qxfile: %s: cannot create the directory: %s\n", dir.c_str(),
               ec.message().c_str());
  return false;
}

int run_lzw(const std::vector<std::string>& files, const std::string& out, LzwDirection direction,
            const Io& io) {
  bool several = files.size() > 1;
  if (several && !make_out_dir(out, io)) return 1;
  Batch batch(files.size(), io.out, io.err, io.progress);
  for (const std::string& file : files) {
    batch.run(file, [&]() -> StepResult {
      std::string error;
      std::optional<std::string> output = lzw_output_path(file, out, several, direction, &error);
      if (!output) return {"", error};
      return lzw_file(file, *output, direction);
    });
  }
  return batch.exit_status();
}

}  // namespace

int run_info(const std::vector<std::string>& files, bool json, const Io& io) {
  bool first = true;
  return over_images(files, io, [&](const LoadedImage& loaded) -> StepResult {
    if (json) return {info_json(loaded), ""};
    std::string text = (first ? "" : "\n") + info_text(loaded);
    first = false;
    return {text, ""};
  });
}

int run_expand(const std::vector<std::string>& files, const std::string& out, const Io& io) {
  return run_lzw(files, out, LzwDirection::kExpand, io);
}

int run_compress(const std::vector<std::string>& files, const std::string& out, const Io& io) {
  return run_lzw(files, out, LzwDirection::kCompress, io);
}

int run_fits(const std::vector<std::string>& files, const std::string& out_dir, const Io& io) {
  if (!make_out_dir(out_dir, io)) return 1;
  return over_images(files, io, [&](const LoadedImage& loaded) -> StepResult {
    StepResult r;
    write_fits(derived_path(loaded.path, out_dir, ".fits"), loaded, &r.error);
    return r;
  });
}

int run_png(const std::vector<std::string>& files, const std::string& out_dir, const Io& io) {
  if (!make_out_dir(out_dir, io)) return 1;
  return over_images(files, io, [&](const LoadedImage& loaded) -> StepResult {
    Histogram counts;
    counts.add(loaded.image.pixels);
    Picture picture = grey_picture(loaded.image,
                                   auto_stretch(counts, converter_ceiling(loaded.image.records.sys)));
    StepResult r;
    write_png(derived_path(loaded.path, out_dir, ".png"), picture, &r.error);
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
  std::fputs(temperature_table(log, csv).c_str(), io.out);
  int status = 0;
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
