// A smooth emission layer of the sky (airglow waves, diffuse aurora) sampled on a square grid
// of ground positions, km north and km east of the station, and read back with bilinear
// interpolation: the scene fills a coarse grid once per frame instead of every pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

class EmissionMap {
 public:
  // A grid of `size` x `size` points spanning [-half_extent_km, +half_extent_km] both ways.
  EmissionMap(double half_extent_km, int size);

  // Sets every grid point to `value(north_km, east_km)`.
  void fill(const std::function<float(double north_km, double east_km)>& value);

  // Where a ground position falls on the grid: a corner and the fractions past it, or
  // outside. A point found once reads any map of the same extent and size.
  struct Point {
    int32_t offset;  // of the grid point below and west of it; -1: outside the grid
    float fu, fv;    // fractions of a grid step north and east past that point
  };
  Point locate(float north_km, float east_km) const {
    float u = (north_km + half_extent_) * per_km_;
    float v = (east_km + half_extent_) * per_km_;
    if (!(u >= 0.0f && v >= 0.0f && u < last_ && v < last_)) return {-1, 0.0f, 0.0f};
    int i = static_cast<int>(u), j = static_cast<int>(v);
    return {i * size_ + j, u - static_cast<float>(i), v - static_cast<float>(j)};
  }

  // The interpolated value at a ground position; 0 outside the grid.
  float at(float north_km, float east_km) const { return at(locate(north_km, east_km)); }
  float at(const Point& point) const {
    if (point.offset < 0) return 0.0f;
    const float* p = &values_[static_cast<size_t>(point.offset)];
    float low = p[0] + (p[1] - p[0]) * point.fv;
    float high = p[size_] + (p[size_ + 1] - p[size_]) * point.fv;
    return low + (high - low) * point.fu;
  }

 private:
  float half_extent_;
  float per_km_;  // grid steps per km
  float last_;    // index of the last grid point
  int size_;
  std::vector<float> values_;
};

}  // namespace sim
