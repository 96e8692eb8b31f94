// Grid of a smooth sky layer.
#include "sim/sky/emission_map.h"

namespace sim {

// `size` points leave size - 1 steps between the edges: 64 points over 2600 km make 63 / 2600 =
// 0.024 steps per km.
EmissionMap::EmissionMap(double half_extent_km, int size)
    : half_extent_(static_cast<float>(half_extent_km)),
      per_km_(static_cast<float>((size - 1) / (2 * half_extent_km))),
      last_(static_cast<float>(size - 1)),
      size_(size),
      values_(static_cast<size_t>(size) * size, 0.0f) {}

void EmissionMap::fill(const std::function<float(double, double)>& value) {
  double step = 1.0 / per_km_;
  // Rows run north and columns east, the layout at() relies on when it reads the neighbours.
  for (int i = 0; i < size_; ++i)
    for (int j = 0; j < size_; ++j)
      values_[static_cast<size_t>(i) * size_ + j] =
          value(-half_extent_ + i * step, -half_extent_ + j * step);
}

}  // namespace sim
