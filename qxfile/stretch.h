// The automatic stretch of 16-bit counts to 8-bit grey for pictures: linear from the
// 0.5th percentile (black) to the 99.5th (white), so a few hot pixels or a dark frame
// corner do not decide the contrast. Counts at the converter's ceiling are white, and a
// flat picture shows its level on the converter's scale, so a saturated frame is white.
#pragma once

#include <cstdint>

#include "qxfile/picture.h"
#include "qxfile/pixel_stats.h"
#include "qxfile/station_image.h"

namespace qxfile {

struct Stretch {
  uint16_t black = 0;
  uint16_t white = 1;  // above black
  uint8_t grey(uint16_t count) const {
    if (count <= black) return 0;
    if (count >= white) return 255;
    return static_cast<uint8_t>((uint32_t(count - black) * 255 + (white - black) / 2) /
                                (white - black));
  }
};

constexpr double kBlackPercentile = 0.005;
constexpr double kWhitePercentile = 0.995;
constexpr uint16_t kStationCeiling = 16383;  // the station's 14-bit converter

// The highest count the camera's converter gives, from the header's data_bits (the
// station's ceiling when the field holds no usable width).
uint16_t converter_ceiling(const camera::CAM_SYS& sys);

// `ceiling` is the converter's highest count. The white point is never above it unless
// more than the brightest half percent are (sums of conversions, as bin4x4 makes), so
// counts at the ceiling are white. When the percentiles meet the picture is flat and
// shows its level: 0 black, `ceiling` and above white.
Stretch auto_stretch(const Histogram& counts, uint16_t ceiling);

// The image as the view shows it: lines top to bottom, pixels left to right.
Picture grey_picture(const StationImage& image, const Stretch& stretch);
// The quick look of one image: grey_picture with the image's own automatic stretch.
Picture image_picture(const StationImage& image);

}  // namespace qxfile
