// The keogram command: the centre lines of a night's images of one kind into one picture.
#include <filesystem>
#include <map>
#include <tuple>

#include "qxfile/batch.h"
#include "qxfile/commands.h"
#include "qxfile/keogram.h"
#include "qxfile/station_file.h"
#include "qxfile/station_names.h"
#include "qxfile/text.h"
#include "qxfile/time_axis.h"

namespace qxfile {

namespace fs = std::filesystem;

namespace {

struct Kind {
  int camera, filter, type;
  auto operator<=>(const Kind&) const = default;
};

struct Taken {
  KeogramColumn column;
  Kind kind;
  std::string filter_name;
};

// The forms of one image (raw, and compressed while the station compresses it), raw first:
// a raw file is complete once it has its name, its compressed twin may still be growing.
std::map<std::string, std::vector<std::string>> images_by_raw_name(
    const std::vector<std::string>& files) {
  std::map<std::string, std::vector<std::string>> images;
  for (const std::string& file : files) {
    fs::path p(file);
    std::string name(p.filename().string());
    std::string key = (p.parent_path() / raw_name(name)).string();
    auto& forms = images[key];
    if (name_kind(name) == NameKind::kRaw)
      forms.insert(forms.begin(), file);
    else
      forms.push_back(file);
  }
  return images;
}

bool wanted(const Kind& k, const KeogramOptions& o) {
  return (!o.camera || *o.camera == k.camera) && (!o.filter || *o.filter == k.filter) &&
         (!o.type || *o.type == k.type);
}

std::string caption(const std::vector<Taken>& taken, int64_t first, int64_t last) {
  const Taken& t = taken.front();
  const ExposureType* type = exposure_type(uint8_t(t.kind.type));
  std::string caption = strprintf("CAM %d FILTER %d", t.kind.camera, t.kind.filter);
  if (!t.filter_name.empty()) caption += " " + t.filter_name;
  if (type) caption += std::string(" ") + type->name;
  std::string from = iso_time(first), to = iso_time(last);
  caption += "  " + from.substr(0, 10) + " " + from.substr(11, 5) + " TO ";
  caption +=
      (to.substr(0, 10) == from.substr(0, 10) ? "" : to.substr(0, 10) + " ") + to.substr(11, 5);
  return caption + strprintf("  %zu IMAGES", taken.size());
}

}  // namespace

int run_keogram(const KeogramOptions& options, const Io& io) {
  std::vector<PathError> errors;
  std::vector<std::string> files = expand_inputs(options.inputs, &errors);
  std::vector<std::vector<std::string>> images;
  std::vector<std::string> firsts;
  for (auto& [key, forms] : images_by_raw_name(files)) {
    firsts.push_back(forms.front());
    images.push_back(std::move(forms));
  }
  Batch batch(images.size(), io.out, io.err, io.progress);
  for (const auto& [path, error] : errors) batch.fail(path, error);
  std::vector<std::optional<Taken>> slots(images.size());
  batch.run_all(
      firsts,
      [&](size_t i) -> StepResult {
        std::string failures;
        for (const std::string& form : images[i]) {
          LoadResult r = load_image_file(form);
          std::string error = r.error;
          std::optional<int64_t> start;
          if (r.loaded && !(start = exposure_start(r.loaded->image.records.misc)))
            error = "no valid exposure date and time in its header";
          if (error.empty()) {
            const camera::MISC& m = r.loaded->image.records.misc;
            Kind kind{m.cam_no, m.filter_wheel, m.exp_type};
            if (wanted(kind, options))
              slots[i] =
                  Taken{keogram_column(r.loaded->image, *start), kind, field_text(m.filter_name)};
            return {"", "", r.warning};
          }
          failures += (failures.empty() ? "" : "; " + form + ": ") + error;
        }
        return {"", failures, ""};
      },
      io.jobs);
  std::vector<Taken> taken;
  for (std::optional<Taken>& slot : slots)
    if (slot) taken.push_back(std::move(*slot));
  std::map<Kind, int> kinds;
  for (const Taken& t : taken) ++kinds[t.kind];
  if (kinds.size() != 1) {
    std::string list;
    for (const auto& [k, n] : kinds)
      list += strprintf("%scamera %d filter %d type %d: %d", list.empty() ? "" : ", ", k.camera,
                        k.filter, k.type, n);
    std::fprintf(io.err, "qxfile: %s: %s\n", options.output.c_str(),
                 kinds.empty() ? "no images to draw"
                               : ("images of several kinds (" + list +
                                  "); choose with --camera, --filter and --type")
                                     .c_str());
    return 1;
  }
  std::vector<KeogramColumn> columns;
  int64_t first = INT64_MAX, last = INT64_MIN;
  for (const Taken& t : taken) {
    columns.push_back(t.column);
    first = std::min(first, t.column.start);
    last = std::max(last, t.column.start);
  }
  std::string error;
  if (!write_png(options.output, render_keogram(std::move(columns), caption(taken, first, last)),
                 &error)) {
    std::fprintf(io.err, "qxfile: %s: %s\n", options.output.c_str(), error.c_str());
    return 1;
  }
  return batch.exit_status();
}

}  // namespace qxfile
