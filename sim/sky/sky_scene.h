// The scene the simulated CCD cameras photograph: the sky over the station as each camera's
// fisheye lens images it (airglow, twilight, moon, stars and Milky Way, aurora), as mean
// photo-electron rates per unbinned pixel. The same seed, options, time, band and camera
// always give the same picture; rendering keeps no state between calls.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "sim/sky/emission_map.h"
#include "sim/sky/filter_band.h"
#include "sim/sky/fisheye.h"
#include "sim/sky/sight_lines.h"
#include "sim/sky/sky_lights.h"
#include "sim/sky/star_field.h"

namespace sim {

constexpr uint64_t kDefaultSkySeed = 7895;

struct SkyOptions {
  uint64_t seed = kDefaultSkySeed;
  bool aurora = true;             // false: a quiet sky, no aurora at all
  std::optional<SkyPlace> place;  // the real sun and moon there; none: the dark-season day
  bool operator==(const SkyOptions&) const = default;
};

class SkyScene {
 public:
  explicit SkyScene(const SkyOptions& options);
  ~SkyScene();

  const SkyOptions& options() const { return options_; }
  const StarField& star_field() const { return stars_; }

  // Fills `rate` (kCcdPixels values, index line * kCcdColumns + column) with the mean
  // photo-electrons per second reaching each unbinned pixel of `camera` (0 or 1) through
  // `band` at local time `t`. Outside the lens's circle only a faint scattered-light floor
  // remains; the dark band gives zeros. Takes 10 to 35 ms (more while rayed arcs fill the
  // sky); the first frame of a camera some 150 ms more.
  void render(platform::MicroTime t, FilterBand band, int camera, float* rate) const;

 private:
  // What each sight line of a camera reads of the frame's emission maps, whose grids stay
  // where they are, and its light's extinction through each band: the same every frame.
  struct CameraFrameGeometry {
    std::vector<EmissionMap::Point> airglow, diffuse_green, red;
    std::array<std::vector<float>, kFilterBandCount> extinction;  // factors, per sight line
  };

  const CameraSightLines& sight_lines(int camera) const;
  const CameraFrameGeometry& frame_geometry(int camera) const;
  const std::vector<float>& extinction(int camera, FilterBand band) const;

  SkyOptions options_;
  StarField stars_;
  // Per-pixel geometry of each camera, computed on its first render.
  mutable std::array<std::unique_ptr<CameraSightLines>, 2> lines_;
  mutable std::array<std::unique_ptr<CameraFrameGeometry>, 2> geometry_;
};

}  // namespace sim
