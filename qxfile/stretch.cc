// Percentile stretch and the grey picture of an image.
#include "qxfile/stretch.h"

namespace qxfile {

Stretch auto_stretch(const Histogram& counts) {
  Stretch s;
  s.black = counts.percentile(kBlackPercentile);
  uint16_t white = counts.percentile(kWhitePercentile);
  if (white <= s.black) {  // a flat picture: its level shows black
    if (s.black == 65535) s.black = 65534;
    white = s.black + 1;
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
