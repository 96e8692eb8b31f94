// The quick-look line written for each image file: camera, filter, exposure seconds,
// exposure start time and the mean of the image centre (the central 16 x 16 pixels of
// the unbinned CCD), appended to the day's quick-look file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "station/date_time.h"

namespace image {

// The centre box of an image read out with `sbin` x `pbin` binning, the central 16 x 16
// pixels of the unbinned CCD: `lines` lines from `first_line` and `columns` pixels from
// `first_column`, in lines of `line_words` words. None for binning outside 1 to 8.
struct CentreBox {
  int line_words, first_line, first_column, lines, columns;
};
std::optional<CentreBox> centre_box(int sbin, int pbin);

// Mean of the centre box of the image in `handle`, read out with `sbin` x `pbin` binning:
// (16 / sbin) lines by (16 / pbin) pixels around the middle of the 512 x 512 region,
// summed and divided as unsigned 32-bit numbers. Maps the two logical pages that hold the
// box at physical pages 0 and 1 of the page frame. 0 for binning outside 1 to 8; nothing
// when a page cannot be mapped.
std::optional<uint32_t> centre_mean(int16_t handle, int sbin, int pbin);

// "c f eeee hh:mm:ss M\n".
std::string quick_look_line(int camera, int filter, int seconds, const station::TimeRecord& start,
                            uint32_t mean);

// Appends `line` to the quick-look file at `path`. Prints "Could not open quick look file."
// when it cannot be opened and "Could not write quick look file." when the line does not
// go out whole or reach the disk (a full disk: the file keeps only whole lines); the
// image counts as written all the same.
void append_quick_look_line(const std::string& path, const std::string& line);

}  // namespace image
