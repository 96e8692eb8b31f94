// The station images below the inputs, each once (a raw file and its compressed twin
// are one image, the raw form first: it is whole once it has its name, while its twin may
// still be growing), with the header records that tell its kind and time, read on all
// cores; and the images of a span chosen from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qxfile/night_span.h"
#include "qxfile/station_file.h"

namespace qxfile {

// What kind of image: the products keep each apart.
struct ImageKind {
  int camera, filter, type;
  auto operator<=>(const ImageKind&) const = default;
};

struct CatalogueEntry {
  std::vector<std::string> forms;  // paths, raw first
  HeaderRecords records;
  int64_t start = 0;  // exposure start, station clock (exposure_start)
  ImageKind kind() const;
  std::string filter_name() const;
};

struct Catalogue {
  std::vector<CatalogueEntry> images;  // in time order
  std::vector<PathError> failures;     // files without a usable header, directories unread
};

// Reads the headers of the images below `inputs` (files as given, directories searched),
// `jobs` at once.
Catalogue catalogue_images(const std::vector<std::string>& inputs, unsigned jobs);

std::vector<int64_t> starts_of(const std::vector<CatalogueEntry>& images);
// The images whose start the span holds, in time order.
std::vector<CatalogueEntry> images_in(const std::vector<CatalogueEntry>& images, const Span& span);

// Loads the first form of an image that reads (a failure names each form that did not).
LoadResult load_entry(const CatalogueEntry& entry);

}  // namespace qxfile
