// Where each pixel of one camera looks and how its sight line runs through the air and the
// emitting layers, computed once per camera so that a frame costs only the light.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/sky/aurora.h"
#include "sim/sky/fisheye.h"

namespace sim {

constexpr double kMesosphereKm = 95.0;  // 557.7 nm and OH airglow layer

struct SightLine {
  int32_t index;          // of the CCD pixel (line * kCcdColumns + column)
  float north, east, up;  // unit vector of where it looks
  float gain;             // lens throughput with vignetting
  float airmass;
  float slant_mesosphere, slant_diffuse, slant_red;  // thin-layer path factors
  float red_north, red_east;  // ground position under it at the red layer, km
  AuroraSight aurora;
};

constexpr int kSightTile = 16;  // pixels a side of the squares whose sight lines are bounded
constexpr int kSightTiles = kCcdLines / kSightTile;

struct CameraSightLines {
  std::vector<SightLine> lines;        // the pixels inside the lens's circle, in pixel order
  std::vector<int32_t> line_of_pixel;  // kCcdPixels entries: index into lines, -1 outside
  std::vector<SightBounds> tiles;      // kSightTiles^2, row by row: bounds of their lines
};

CameraSightLines build_sight_lines(const FisheyeLens& lens);

}  // namespace sim
