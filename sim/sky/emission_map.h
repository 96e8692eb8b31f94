// A smooth emission layer of the sky (airglow waves, diffuse aurora) sampled on a square grid
// of ground positions, km north and km east of the station, and read back with bilinear
// interpolation: the scene fills a coarse grid once per frame instead of every pixel.
#pragma once

#include <functional>
#include <vector>

namespace sim {

class EmissionMap {
 public:
  // A grid of `size` x `size` points spanning [-half_extent_km, +half_extent_km] both ways.
  EmissionMap(double half_extent_km, int size);

  // Sets every grid point to `value(north_km, east_km)`.
  void fill(const std::function<float(double north_km, double east_km)>& value);

  // The interpolated value at a ground position; 0 outside the grid.
  float at(float north_km, float east_km) const {
    float u = (north_km + half_extent_) * per_km_;
    float v = (east_km + half_extent_) * per_km_;
    if (!(u >= 0.0f && v >= 0.0f && u < last_ && v < last_)) return 0.0f;
    int i = static_cast<int>(u), j = static_cast<int>(v);
    float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j);
    const float* p = &values_[static_cast<size_t>(i) * size_ + j];
    float low = p[0] + (p[1] - p[0]) * fv;
    float high = p[size_] + (p[size_ + 1] - p[size_]) * fv;
    return low + (high - low) * fu;
  }

 private:
  float half_extent_;
  float per_km_;  // grid steps per km
  float last_;    // index of the last grid point
  int size_;
  std::vector<float> values_;
};

}  // namespace sim
