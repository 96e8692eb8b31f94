// A movie being made from a run of images: each image's frame, of one size, with its UT time and
// camera burnt in, made on any thread, and the frames handed to the writer in order, which starts
// ffmpeg at the first.
#pragma once

#include <optional>
#include <string>

#include "qxfile/catalogue.h"
#include "qxfile/movie.h"
#include "qxfile/night_span.h"

namespace qxfile {

class MovieFrames {
 public:
  MovieFrames(std::string path, FrameSize size, double fps, StationClock clock);
  // The frame of an image (thread-safe).
  Picture frame_of(const CatalogueEntry& entry, const StationImage& image);
  // In order; the first starts the movie. False once writing failed (`error` says why).
  bool add(const Picture& frame, std::string* error);
  // Ends the movie; false when it has no frame or ffmpeg failed.
  bool finish(std::string* error);
  int frames() const { return writer_.frames(); }

 private:
  std::string path_;
  FrameSize size_;
  double fps_;
  StationClock clock_;
  MovieWriter writer_;
  bool started_ = false, failed_ = false;
};

// "2026-03-15 21:30:05 UT  CAM 0 6300"
std::string frame_label(const CatalogueEntry& entry, const StationClock& clock);

// The size every frame of a run gets: the one asked for, else the first image's.
FrameSize movie_size(const std::optional<FrameSize>& asked, const CatalogueEntry& first);

}  // namespace qxfile
