// Histogram percentiles and the pixel summary.
#include "qxfile/pixel_stats.h"

#include <algorithm>
#include <cmath>

namespace qxfile {

// Counts 16-bit values in a table indexed by the value, so a percentile is one walk up the running
// total, with no sorting. pixel_stats takes minimum and median from such walks, and mean and
// deviation from a second pass.
void Histogram::add(std::span<const uint16_t> values) {
  for (uint16_t v : values) ++counts_[v];
  total_ += values.size();
}

uint16_t Histogram::percentile(double fraction) const {
  if (total_ == 0) return 0;
  double wanted = fraction * double(total_);
  uint64_t seen = 0;
  for (size_t v = 0; v < counts_.size(); ++v) {
    seen += counts_[v];
    // Without seen > 0 a fraction of 0 would give 0, not the smallest value present.
    if (seen > 0 && double(seen) >= wanted) return static_cast<uint16_t>(v);
  }
  return 65535;
}

PixelStats pixel_stats(std::span<const uint16_t> pixels) {
  PixelStats s;
  if (pixels.empty()) return s;
  Histogram h;
  h.add(pixels);
  s.count = pixels.size();
  s.min = h.percentile(0);
  // The search downwards ends because there is at least one pixel.
  s.max = 65535;
  while (h.count(s.max) == 0) --s.max;
  s.median = h.percentile(0.5);
  double sum = 0, squares = 0;
  for (uint16_t v : pixels) {
    sum += v;
    squares += double(v) * v;
  }
  s.mean = sum / double(s.count);
  // Rounding can leave a tiny negative variance for equal pixels.
  s.stddev = std::sqrt(std::max(0.0, squares / double(s.count) - s.mean * s.mean));
  return s;
}

}  // namespace qxfile
