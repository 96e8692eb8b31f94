// Percentile stretch and the grey picture of an image.
#include "qxfile/stretch.h"

#include <algorithm>

#include "image/image_summary.h"

namespace qxfile {

uint16_t converter_ceiling(const camera::CAM_SYS& sys) { return image::converter_ceiling(sys); }

Stretch auto_stretch(const Histogram& counts, uint16_t ceiling) {
  ceiling = std::max<uint16_t>(ceiling, 1);
  Stretch s;
  s.black = counts.percentile(kBlackPercentile);
  uint16_t white = counts.percentile(kWhitePercentile);
  if (white <= s.black) {  // flat: the level on the converter's scale
    s.black = 0;
    white = ceiling;
  }
  s.white = white;
  return s;
}

Picture grey_picture(const StationImage& image, const Stretch& stretch) {
  Picture p(image.width, image.lines, 1);
  for (size_t i = 0; i < image.pixels.size(); ++i) p.bytes[i] = stretch.grey(image.pixels[i]);
  return p;
}

}  // namespace qxfile

namespace qxfile {

Picture image_picture(const StationImage& image) {
  Histogram counts;
  counts.add(image.pixels);
  return grey_picture(image, auto_stretch(counts, converter_ceiling(image.records.sys)));
}

}  // namespace qxfile
