// The night command: every product of one night in one run over its images on all cores:
// for each kind of image its keogram (with the ewogram) and its movie, the colour keogram
// of each type whose filters give two colours or more, the summary and the index page.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "qxfile/batch.h"
#include "qxfile/commands.h"
#include "qxfile/index_page.h"
#include "qxfile/keogram_sets.h"
#include "qxfile/movie_frames.h"
#include "qxfile/night_summary.h"
#include "qxfile/product_steps.h"
#include "qxfile/station_file.h"
#include "qxfile/station_names.h"
#include "qxfile/text.h"

namespace qxfile {

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char is needed because tolower is undefined for the negative values a plain
// char can hold.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A type that exposure_type does not know still gets a usable word, such as type7. Spaces become
// dashes, so the word can stand inside a file name.
std::string type_word(int type) {
  const ExposureType* t = exposure_type(uint8_t(type));
  std::string word = t ? lower(t->name) : strprintf("type%d", type);
  std::replace(word.begin(), word.end(), ' ', '-');
  return word;
}

// The file name of a kind's product, for example movie-cam0-filt3-type7-.. with camera 0, filter 3
// and an unknown type 7. run_night builds a movie's name here when opening it, when reporting a
// failure and when listing it, so the three agree as long as they all come through this function.
std::string kind_file(const char* what, const ImageKind& k, const char* extension) {
  return strprintf("%s-cam%d-filt%d-%s.%s", what, k.camera, k.filter, type_word(k.type).c_str(),
                   extension);
}

// What the parallel step leaves for the in-order step, one per image. All three are empty when the
// image could not be loaded, and the in-order step tests `row` to find that out.
struct Work {
  std::optional<SummaryRow> row;
  std::optional<ImageLines> lines;
  std::optional<Picture> frame;
};

bool write_text(const std::string& path, const std::string& text, std::string* error) {
  return write_whole_file(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                          error);
}

}  // namespace

// Checks the options, gathers the images and sorts them by kind, then makes one pass that loads
// each image once and takes its summary row, keogram lines and movie frame. Movies are written
// during that pass; keograms and the summary need the whole night and follow from the collected
// lines and rows. The products list must be complete before the summary and index page are built
// from it.
int run_night(const NightOptions& options, const Io& io) {
  std::string error;
  ColourMap map{};
  std::optional<FrameSize> size;
  // Bad option text ends the run with status 2 before any image is gathered or directory made. An
  // empty size leaves `size` unset, and movie_size then falls back to an image's own size.
  if ((!options.rgb.empty() && !parse_colour_map(options.rgb, &error)) ||
      (!options.size.empty() && !(size = parse_frame_size(options.size, &error)))) {
    std::fprintf(io.err, "qxfile: %s\n", error.c_str());
    return 2;
  }
  // The text was parsed successfully above, so the result can be dereferenced without a test.
  if (!options.rgb.empty()) map = *parse_colour_map(options.rgb, &error);
  int status = 0;
  std::optional<Gathered> g = gather_images(options.inputs, options.product, false, io, &status);
  if (!g) return status;
  std::error_code ec;
  // create_directories returns false for a directory that is already there, so that case is tested
  // first and not taken for a failure.
  if (!fs::is_directory(options.output, ec) && !fs::create_directories(options.output, ec)) {
    std::fprintf(io.err, "qxfile: %s: cannot create the directory: %s\n", options.output.c_str(),
                 ec.message().c_str());
    return 1;
  }
  const fs::path out(options.output);
  // The images kind after kind, each kind in time order: one movie open at a time.
  std::vector<CatalogueEntry>& images = g->images;
  // The sort must be stable: it compares kinds alone, and the order in which images of one kind
  // arrive is the order of their movie frames.
  std::stable_sort(
      images.begin(), images.end(),
      [](const CatalogueEntry& a, const CatalogueEntry& b) { return a.kind() < b.kind(); });
  Batch batch(images.size(), io.out, io.err, io.progress);
  report_failures(*g, batch);
  const DarkLibrary* darks = g->darks ? &*g->darks : nullptr;
  // Sized once, before the threads start: each parallel step writes its own element, so the vector
  // needs no lock and must not grow during the run.
  std::vector<Work> work(images.size());
  std::vector<SummaryRow> rows;
  std::vector<ImageLines> lines;
  std::vector<NightProduct> products;
  std::map<ImageKind, int> counts;
  for (const CatalogueEntry& e : images) ++counts[e.kind()];
  std::optional<MovieFrames> movie;
  std::optional<ImageKind> movie_kind;
  Calibrations calibrations;
  // Closes the open movie, if there is one, and lists it as a product or reports the failure. It
  // takes the filter name from lines.back(), so it has to run before the first lines of the next
  // kind are added.
  auto finish_movie = [&] {
    if (!movie) return;
    std::string file = kind_file("movie", *movie_kind, "mp4");
    if (movie->finish(&error))
      products.push_back({file,
                          kind_title(*movie_kind, lines.back().filter_name) +
                              strprintf(": movie of %d frames at %g a second", movie->frames(),
                                        options.frame_rate),
                          "movie"});
    else
      batch.fail((out / file).string(), error);
    movie.reset();
  };
  // The first function may run on several threads and writes only to work[i]. The second changes
  // the movie, rows and lines without a lock, so it depends on being called for one image at a
  // time in index order.
  batch.run_all(
      image_paths(images),
      [&](size_t i) -> StepResult {
        LoadResult r = load_entry(images[i]);
        if (!r.loaded) return {"", r.error, ""};
        StationImage& image = r.loaded->image;
        Work& w = work[i];
        // The row is measured before calibrate is given the image, so its centre mean and
        // saturated fraction come from the raw counts. The keogram lines and the frame are taken
        // afterwards.
        w.row = summary_row(images[i], image, g->clock);
        if (darks) w.row->calibration = darks->calibrate(image);
        w.lines = image_lines(image, images[i].start);
        FrameSize frame = movie_size(size, images[i]);
        w.frame = movie_frame(image, frame_label(images[i], g->clock), frame);
        return {"", "", r.warning};
      },
      io.jobs,
      [&](size_t i) {
        Work& w = work[i];
        // An image that failed to load has no row and is passed over, so a kind with no loadable
        // image opens no movie.
        if (!w.row) return;
        ImageKind kind = images[i].kind();
        // An empty movie_kind differs from any kind, so the first loaded image opens a movie too.
        // The old movie is finished before the new one replaces it.
        if (movie_kind != kind) {
          finish_movie();
          movie_kind = kind;
          movie.emplace((out / kind_file("movie", kind, "mp4")).string(),
                        movie_size(size, images[i]), options.frame_rate, g->clock);
        }
        if (!movie->add(*w.frame, &error))
          batch.fail((out / kind_file("movie", kind, "mp4")).string(), error);
        if (!w.row->calibration.empty()) ++calibrations[w.row->calibration];
        rows.push_back(std::move(*w.row));
        lines.push_back(std::move(*w.lines));
        // Clearing the slot frees the frame, so the pictures of the whole night are not held in
        // memory together.
        w = Work{};
      });
  // The last movie has no change of kind after it to close it.
  finish_movie();
  print_calibrations(calibrations, io);
  // The keograms, grey kind by kind, then in colour type by type.
  std::map<ImageKind, std::vector<ImageLines>> by_kind;
  std::set<int> types;
  for (const ImageLines& l : lines) by_kind[l.kind].push_back(l), types.insert(l.kind.type);
  std::vector<NightProduct> keograms;
  KeogramStyle style;
  // Converted to hundredths, the unit of the station times: an interval of 60 becomes 6000.
  style.interval = std::llround(options.interval * 100);
  for (int type : types) {
    std::string why;
    std::optional<KeogramPanels> panels =
        colour_panels(lines, type, options.product.camera, map, options.ewogram, &why);
    // A type that gives no colour panels is not a failure; it is skipped and `why` is not
    // reported.
    if (!panels) continue;
    std::string file = "keogram-colour-" + type_word(type) + ".png";
    style.title = "COLOUR KEOGRAM " + lower(type_word(type)) + "  NIGHT OF " + g->span.night;
    for (char& c : style.title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (write_png((out / file).string(), render_keogram(*panels, style), &error))
      keograms.push_back(
          {file, "Colour keogram (" + type_word(type) + "), each colour stretched on its own",
           "colour keogram"});
    else
      batch.fail((out / file).string(), error);
  }
  // A kind enters the map with its first lines, so front() has an element here.
  for (const auto& [kind, kind_lines] : by_kind) {
    std::string file = kind_file("keogram", kind, "png");
    style.title = kind_title(kind, kind_lines.front().filter_name) + "  NIGHT OF " + g->span.night;
    if (write_png((out / file).string(),
                  render_keogram(grey_panels(kind_lines, options.ewogram), style), &error))
      keograms.push_back({file,
                          kind_title(kind, kind_lines.front().filter_name) +
                              strprintf(": keogram%s of %zu images",
                                        options.ewogram ? " and ewogram" : "", kind_lines.size()),
                          "keogram"});
    else
      batch.fail((out / file).string(), error);
  }
  products.insert(products.begin(), keograms.begin(), keograms.end());
  // False sorts before true, which puts the movies last; the stable sort keeps the order within
  // each group.
  std::stable_sort(products.begin(), products.end(),
                   [](const NightProduct& a, const NightProduct& b) {
                     return (a.kind == "movie") < (b.kind == "movie");
                   });
  // The summary in time order.
  std::stable_sort(rows.begin(), rows.end(), [](const SummaryRow& a, const SummaryRow& b) {
    // ISO times of equal width sort as text in the order of time. The rows came in kind after
    // kind, so this mixes the kinds again.
    return a.station_time < b.station_time;
  });
  std::vector<std::string> facts;
  facts.push_back(g->clock.site().known ? "Site " + station::site_text_of(g->clock.site())
                                        : "No site known: times on the station clock taken as UT");
  // front() and back() need at least one row, hence the test. Sixteen characters keep the date,
  // the separator and HH:MM, dropping the seconds.
  facts.push_back(strprintf("%zu images", rows.size()) +
                  (rows.empty() ? ""
                                : ", " + rows.front().time_ut.substr(0, 16) + " to " +
                                      rows.back().time_ut.substr(0, 16) + " UT"));
  const std::pair<const char*, std::string> texts[] = {
      {"summary.json", summary_json(g->span.night, g->clock, rows, products)},
      {"summary.csv", summary_csv(rows)},
      {"index.html", index_page("Night of " + g->span.night, facts, products)},
  };
  for (const auto& [name, text] : texts)
    if (!write_text((out / name).string(), text, &error)) batch.fail((out / name).string(), error);
  // The summary files and the page have been written by now even for an empty night, but the run
  // still returns 1.
  if (rows.empty()) {
    std::fprintf(io.err, "qxfile: %s: no images of the night\n", options.output.c_str());
    return 1;
  }
  return batch.exit_status();
}

}  // namespace qxfile
