// Statistics of 16-bit pixel counts: a full histogram of the values, the summary the
// info listing shows, and the percentiles that the picture stretches clip at.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qxfile {

class Histogram {
 public:
  Histogram() : counts_(65536, 0) {}
  void add(std::span<const uint16_t> values);
  void add(uint16_t value) { ++counts_[value], ++total_; }
  uint64_t total() const { return total_; }
  // The smallest value v with at least `fraction` (0 to 1) of all values at or below v;
  // 0 for an empty histogram.
  uint16_t percentile(double fraction) const;
  uint64_t count(uint16_t value) const { return counts_[value]; }

 private:
  std::vector<uint64_t> counts_;
  uint64_t total_ = 0;
};

struct PixelStats {
  uint64_t count = 0;
  uint16_t min = 0;
  uint16_t max = 0;
  uint16_t median = 0;
  double mean = 0;
  double stddev = 0;  // of the population
};

PixelStats pixel_stats(std::span<const uint16_t> pixels);

}  // namespace qxfile
