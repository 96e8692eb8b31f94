// Gathering the images of a product command.
#include "qxfile/products.h"

namespace qxfile {

// Selects the images a product command works on and loads them singly. gather_images settles the
// site and the darks before it catalogues the inputs, so a bad option ends the command before the
// image tree is read. It then keeps the wanted kinds and cuts them to the span; prepare_image does
// the loading later, image by image.
bool wanted(const ImageKind& k, const ProductOptions& o) {
  return (!o.camera || *o.camera == k.camera) && (!o.filter || *o.filter == k.filter) &&
         (!o.type || *o.type == k.type);
}

std::optional<Gathered> gather_images(const std::vector<std::string>& inputs,
                                      const ProductOptions& options, bool whole_when_unset,
                                      const Io& io, int* status) {
  std::string error;
  std::optional<station::SiteRecord> site = choose_site(options.site, &error);
  if (!site) {
    std::fprintf(io.err, "qxfile: %s\n", error.c_str());
    *status = 2;
    return std::nullopt;
  }
  Gathered g;
  g.clock = StationClock(*site);
  if (!options.darks.empty()) {
    g.darks = DarkLibrary::open(options.darks, &error);
    if (!g.darks) {
      std::fprintf(io.err, "qxfile: %s\n", error.c_str());
      *status = 1;
      return std::nullopt;
    }
  }
  Catalogue catalogue = catalogue_images(inputs, io.jobs);
  // Taken before the kinds are sorted out, so unreadable files are reported whatever was asked
  // for.
  g.failures = std::move(catalogue.failures);
  std::vector<CatalogueEntry> kept;
  for (CatalogueEntry& e : catalogue.images)
    if (wanted(e.kind(), options)) kept.push_back(std::move(e));
  // The span keeps its default value on this path.
  if (whole_when_unset && !span_given(options.span)) {
    g.images = std::move(kept);
    return g;
  }
  // The start times are those of the kept images, so a night chosen from them holds the kinds
  // asked for.
  std::optional<Span> span = choose_span(options.span, g.clock, starts_of(kept), &error);
  if (!span) {
    std::fprintf(io.err, "qxfile: %s\n", error.c_str());
    *status = 2;
    return std::nullopt;
  }
  g.span = *span;
  g.images = images_in(kept, g.span);
  return g;
}

Prepared prepare_image(const CatalogueEntry& entry, const DarkLibrary* darks) {
  LoadResult r = load_entry(entry);
  Prepared p{std::move(r.loaded), r.error, r.warning, ""};
  // The note stays empty when the load failed or no library was given.
  if (p.loaded && darks) p.calibration = darks->calibrate(p.loaded->image);
  return p;
}

}  // namespace qxfile
