// What the product commands share: the site and the station clock, the images of the
// span asked for (a night, --from and --to), the kinds kept (--camera, --filter, --type)
// and the master darks to calibrate with (--darks); the step that gathers them, and the
// loading of one image, calibrated when darks are given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qxfile/catalogue.h"
#include "qxfile/darks.h"
#include "qxfile/io.h"
#include "qxfile/night_span.h"
#include "qxfile/site_choice.h"

namespace qxfile {

struct ProductOptions {
  SpanOptions span;
  SiteOptions site;
  std::string darks;  // the library; empty: no calibration
  std::optional<int> camera, filter, type;
};

struct Gathered {
  StationClock clock{station::SiteRecord{}};
  Span span;
  std::vector<CatalogueEntry> images;  // of the span and the kinds asked for, in time order
  std::vector<PathError> failures;     // files that could not be read
  std::optional<DarkLibrary> darks;
};

// The images below `inputs` the options ask for. Without a span asked for, the newest
// night found, or every image with `whole_when_unset`. None (with the message written and
// `status` set: 2 for options that make no sense, 1 otherwise) when it cannot go on.
std::optional<Gathered> gather_images(const std::vector<std::string>& inputs,
                                      const ProductOptions& options, bool whole_when_unset,
                                      const Io& io, int* status);

bool wanted(const ImageKind& kind, const ProductOptions& options);

// One image loaded, and calibrated with `darks` when given (`calibration` says with what).
struct Prepared {
  std::optional<LoadedImage> loaded;
  std::string error, warning, calibration;
};
Prepared prepare_image(const CatalogueEntry& entry, const DarkLibrary* darks);

}  // namespace qxfile
