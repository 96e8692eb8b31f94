// A summary of an image taken from its pages as the file writer writes them, with no page
// mapped for it alone: the centre mean of the quick-look line and the fraction of pixels
// at the converter's ceiling. For the station's status file.
#pragma once

#include <cstdint>

#include "camera/camera_records.h"

namespace image {

class ImageSummary {
 public:
  // An image of `words` pixels read out with `sbin` x `pbin` binning, its converter giving
  // at most `ceiling`.
  ImageSummary(int sbin, int pbin, uint32_t words, uint16_t ceiling);
  // Logical page `index` of the image (8192 words).
  void add_page(int index, const uint8_t* page);

  // The centre mean as the quick-look line has it (0 for binning outside 1 to 8).
  uint32_t centre_mean() const;
  // Pixels at or above the ceiling, of those seen; 0 when none were.
  double saturated_fraction() const;

 private:
  int sbin_, pbin_;
  uint32_t words_;
  uint16_t ceiling_;
  uint32_t box_sum_ = 0;
  uint32_t seen_ = 0;
  uint32_t saturated_ = 0;
};

// The highest count the camera's converter gives, from CAM_SYS's data_bits (the station's
// 14-bit converter when the field holds no usable width).
uint16_t converter_ceiling(const camera::CAM_SYS& sys);

}  // namespace image
