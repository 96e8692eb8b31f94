// Sequence numbers of image files, chosen so that no image file is ever overwritten: the
// first number from the day's counter whose file name and compressed file name are both
// free on disk. The counter moves past it and the daily data file reaches the disk before
// the image file is created, so a restart after a kill or a power loss goes on after it.
#pragma once

#include <optional>
#include <string>

#include "image/image_names.h"

namespace image {

struct ClaimedName {
  std::string path;  // image prefix + directory + name
  std::string name;  // the bare 8.3 name
  int sequence;
};

// Takes the next free sequence number of `kind` for `camera` and `filter` and saves the
// advanced counter (save_data_record); an image of an earlier `day` (of month) than the
// record's takes the first number free on disk for that day and advances no counter.
// When the day's numbers are all used, reports it and returns nothing.
std::optional<ClaimedName> claim_image_name(const ExposureKind& kind, int camera, int filter,
                                            int day, int seconds);

// Records `path` as the last file of `camera`, to be saved with the next save.
void set_last_file(int camera, const std::string& path);

// Writes the daily data record to the data file (qxb: the copy taken at readout, which
// carries the counters and last files of the writes since); reports an error when it
// does not reach the disk.
void save_data_record();

}  // namespace image
