// Finding station images and reading their headers.
#include "qxfile/catalogue.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "qxfile/ordered_pool.h"
#include "qxfile/station_names.h"
#include "qxfile/text.h"

namespace qxfile {

namespace fs = std::filesystem;

namespace {

// The forms of each image, keyed by the raw form's path, raw first.
std::vector<std::vector<std::string>> images_by_raw_name(const std::vector<std::string>& files) {
  // The map sorts by key, so the groups come out in path order whatever order the files were given
  // in.
  std::map<std::string, std::vector<std::string>> images;
  for (const std::string& file : files) {
    fs::path p(file);
    std::string name(p.filename().string());
    // The directory is part of the key, so files of the same name in two directories stay two
    // images.
    auto& forms = images[(p.parent_path() / raw_name(name)).string()];
    if (name_kind(name) == NameKind::kRaw)
      forms.insert(forms.begin(), file);
    else
      forms.push_back(file);
  }
  std::vector<std::vector<std::string>> grouped;
  for (auto& [key, forms] : images) grouped.push_back(std::move(forms));
  return grouped;
}

struct Read {
  std::optional<CatalogueEntry> entry;
  PathError failure;
};

// The forms are tried in order, and the first whose header gives a valid start supplies the
// records. The entry keeps the forms that failed too, so load_entry begins again from the first.
Read read_entry(std::vector<std::string> forms) {
  std::string failures;
  for (const std::string& form : forms) {
    std::string error;
    std::optional<HeaderRecords> records = read_image_header(form, &error);
    std::optional<int64_t> start;
    if (records && !(start = exposure_start(records->misc)))
      error = "no valid exposure date and time in its header";
    // An empty `error` has to mean that both optionals are set, so this relies on
    // read_image_header giving a message whenever it returns none.
    if (error.empty()) return {CatalogueEntry{std::move(forms), *records, *start}, {}};
    // The first message goes without its path, since the PathError below already carries the front
    // form; later ones are named, as in "E1; second path: E2".
    failures += (failures.empty() ? "" : "; " + form + ": ") + error;
  }
  return {std::nullopt, {forms.front(), failures}};
}

}  // namespace

ImageKind CatalogueEntry::kind() const {
  return {records.misc.cam_no, records.misc.filter_wheel, records.misc.exp_type};
}

std::string CatalogueEntry::filter_name() const { return field_text(records.misc.filter_name); }

Catalogue catalogue_images(const std::vector<std::string>& inputs, unsigned jobs) {
  Catalogue catalogue;
  std::vector<std::vector<std::string>> images =
      images_by_raw_name(expand_inputs(inputs, &catalogue.failures));
  // The second callback appends to shared vectors without a lock, so it must be called for one
  // result at a time.
  in_order<Read>(
      images.size(), jobs, [&](size_t i) { return read_entry(images[i]); },
      [&](size_t, Read& r) {
        if (r.entry)
          catalogue.images.push_back(std::move(*r.entry));
        else
          catalogue.failures.push_back(std::move(r.failure));
      });
  // Images with equal starts keep the order they were appended in.
  std::stable_sort(
      catalogue.images.begin(), catalogue.images.end(),
      [](const CatalogueEntry& a, const CatalogueEntry& b) { return a.start < b.start; });
  return catalogue;
}

std::vector<int64_t> starts_of(const std::vector<CatalogueEntry>& images) {
  std::vector<int64_t> starts;
  for (const CatalogueEntry& e : images) starts.push_back(e.start);
  return starts;
}

std::vector<CatalogueEntry> images_in(const std::vector<CatalogueEntry>& images, const Span& span) {
  std::vector<CatalogueEntry> chosen;
  for (const CatalogueEntry& e : images)
    if (span.holds(e.start)) chosen.push_back(e);
  return chosen;
}

// Messages from forms that failed are dropped as soon as a later form loads.
LoadResult load_entry(const CatalogueEntry& entry) {
  std::string failures;
  for (const std::string& form : entry.forms) {
    LoadResult r = load_image_file(form);
    if (r.loaded) return r;
    failures += (failures.empty() ? "" : "; " + form + ": ") + r.error;
  }
  return {std::nullopt, failures, ""};
}

}  // namespace qxfile
