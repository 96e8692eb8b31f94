// Frames of a run of images into one movie.
#include "qxfile/movie_frames.h"

#include "qxfile/station_names.h"
#include "qxfile/text.h"

namespace qxfile {

// Labels images, picks one frame size for the movie and guards a MovieWriter. The writer starts
// with the first frame added, so a run without frames never starts ffmpeg; after a failure
// `failed_` makes add ignore the rest and finish refuse.
std::string frame_label(const CatalogueEntry& entry, const StationClock& clock) {
  std::string t = iso_time(clock.ut(entry.start));
  std::string label = t.substr(0, 10) + " " + t.substr(11, 8) + " UT  CAM " +
                      std::to_string(entry.records.misc.cam_no);
  std::string filter = entry.filter_name();
  return label + " " +
         (filter.empty() ? strprintf("FILTER %d", entry.records.misc.filter_wheel) : filter);
}

FrameSize movie_size(const std::optional<FrameSize>& asked, const CatalogueEntry& first) {
  if (asked) return *asked;
  StationImage shape;
  // Binning divides the counts: 512 rows at a pbin of 2 give a width of 256.
  shape.width = first.records.exp.rows / first.records.exp.pbin;
  shape.lines = first.records.exp.cols / first.records.exp.sbin;
  return image_frame_size(shape);
}

MovieFrames::MovieFrames(std::string path, FrameSize size, double fps, StationClock clock)
    : path_(std::move(path)), size_(size), fps_(fps), clock_(std::move(clock)) {}

Picture MovieFrames::frame_of(const CatalogueEntry& entry, const StationImage& image) {
  return movie_frame(image, frame_label(entry, clock_), size_);
}

bool MovieFrames::add(const Picture& frame, std::string* error) {
  if (failed_) return true;  // said once
  if (!started_) {
    // Set before the opening, so that a failed open is not tried again.
    started_ = true;
    if (!writer_.open(path_, frame.width, frame.height, fps_, error)) return !(failed_ = true);
  }
  if (!writer_.frame(frame, error)) return !(failed_ = true);
  return true;
}

bool MovieFrames::finish(std::string* error) {
  // The cause was already given by add, so this message stays general.
  if (failed_) {
    *error = "no movie made";
    return false;
  }
  if (!started_) {
    *error = "no image made a frame";
    return false;
  }
  return writer_.close(error);
}

}  // namespace qxfile
