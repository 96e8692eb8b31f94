// The movie command: one kind of image of a night, a frame each, into an MP4.
#include <map>

#include "qxfile/batch.h"
#include "qxfile/commands.h"
#include "qxfile/keogram_sets.h"
#include "qxfile/movie_frames.h"
#include "qxfile/product_steps.h"
#include "qxfile/text.h"

namespace qxfile {

// Checks the size option, gathers the images and accepts them only when all are of one kind, then
// makes a frame of each and adds it to the movie. Frames are made in the first function given to
// run_all and added in the second, with one slot per image between them. A bad size returns 2; a
// mix of kinds or a movie that cannot be finished returns 1.
int run_movie(const MovieOptions& options, const Io& io) {
  std::string error;
  std::optional<FrameSize> size;
  if (!options.size.empty() && !(size = parse_frame_size(options.size, &error))) {
    std::fprintf(io.err, "qxfile: %s\n", error.c_str());
    return 2;
  }
  int status = 0;
  std::optional<Gathered> g = gather_images(options.inputs, options.product, false, io, &status);
  if (!g) return status;
  std::map<ImageKind, int> kinds;
  for (const CatalogueEntry& e : g->images) ++kinds[e.kind()];
  if (kinds.size() != 1) {
    std::string list;
    for (const auto& [k, n] : kinds)
      list += strprintf("%scamera %d filter %d type %d: %d", list.empty() ? "" : ", ", k.camera,
                        k.filter, k.type, n);
    std::fprintf(io.err, "qxfile: %s: %s\n", options.output.c_str(),
                 kinds.empty() ? "no images for a movie"
                               : ("images of several kinds (" + list +
                                  "); choose with --camera, --filter and --type")
                                     .c_str());
    return 1;
  }
  Batch batch(g->images.size(), io.out, io.err, io.progress);
  report_failures(*g, batch);
  // Exactly one kind was counted, so there is at least one image and front() is valid.
  MovieFrames movie(options.output, movie_size(size, g->images.front()), options.frame_rate,
                    g->clock);
  Calibrations calibrations;
  const DarkLibrary* darks = g->darks ? &*g->darks : nullptr;
  std::vector<std::optional<Picture>> frames(g->images.size());
  std::vector<std::string> notes(g->images.size());
  batch.run_all(
      image_paths(g->images),
      [&](size_t i) -> StepResult {
        Prepared p = prepare_image(g->images[i], darks);
        // The slot stays empty for an image that failed, and the second function passes over it.
        if (!p.loaded) return {"", p.error, ""};
        frames[i] = movie.frame_of(g->images[i], p.loaded->image);
        notes[i] = p.calibration;
        return {"", "", p.warning};
      },
      io.jobs,
      [&](size_t i) {
        if (!notes[i].empty()) ++calibrations[notes[i]];
        // MovieFrames reports its failure once, so the movie fails once in the batch however many
        // frames follow.
        if (frames[i] && !movie.add(*frames[i], &error)) batch.fail(options.output, error);
        // Frees the pixels once written; the frames of a long night would otherwise pile up in
        // memory.
        frames[i].reset();
      });
  print_calibrations(calibrations, io);
  if (!movie.finish(&error)) {
    std::fprintf(io.err, "qxfile: %s: %s\n", options.output.c_str(), error.c_str());
    return 1;
  }
  return batch.exit_status();
}

}  // namespace qxfile
