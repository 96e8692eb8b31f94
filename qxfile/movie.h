// Movies of a night: H.264 in MP4 through Debian's ffmpeg program, RGB frames piped to
// it (libx264, yuv420p so that every player shows it), written under a temporary name
// and given the movie's name only when whole. And the movie's frames: an image stretched
// as its quick look, scaled to the frame, its time and camera burnt in.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "qxfile/picture.h"
#include "qxfile/station_image.h"

namespace qxfile {

class MovieWriter {
 public:
  MovieWriter() = default;
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;
  ~MovieWriter();  // a movie not closed is abandoned: ffmpeg stopped, nothing left

  // Starts ffmpeg for frames of `width` x `height` (even) at `fps` frames a second.
  bool open(const std::string& path, int width, int height, double fps, std::string* error);
  // One RGB frame of the size opened.
  bool frame(const Picture& rgb, std::string* error);
  // Ends the stream, waits for ffmpeg and gives the movie its name.
  bool close(std::string* error);
  int frames() const { return frames_; }

 private:
  void abandon();
  std::string path_, temporary_, log_;
  pid_t pid_ = -1;
  int pipe_ = -1;
  int width_ = 0, height_ = 0, frames_ = 0;
};

struct FrameSize {
  int width = 0, height = 0;
};
// "640x480" (each even, 16 to 4096); none with `error` set otherwise.
std::optional<FrameSize> parse_frame_size(const std::string& text, std::string* error);
// The image's own size, made even.
FrameSize image_frame_size(const StationImage& image);

// The frame of one image: its quick look scaled to `size`, with `label` (time and camera)
// burnt in at the top.
Picture movie_frame(const StationImage& image, const std::string& label, FrameSize size);

}  // namespace qxfile
