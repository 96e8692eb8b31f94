// The sky of the current machine and what each camera's filter wheel holds, from the QX_SIM
// keys sky.seed, sky.aurora, sky.site, sky.utc_offset and sky.filter.N.P. A camera's CCD asks here
// how much light reaches its pixels.
#pragma once

#include "platform/clock.h"
#include "platform/settings.h"
#include "sim/sky/filter_band.h"
#include "sim/sky/sky_scene.h"

namespace sim {

constexpr int kFilterPositions = 5;

// Reads the sky keys; absent keys keep their defaults (seed kDefaultSkySeed, aurora on,
// positions 0..4 clear, green, red, blue, dark). Bad values are recorded in `settings`.
void configure_sky(platform::Settings& settings);

// The configured scene (the default scene if configure_sky was never called).
const SkyScene& sky();

// The band camera `camera` looks through with its wheel at `position` 0..4. While the wheel
// turns (-1) its frame covers the lens: nothing gets through.
FilterBand filter_band(int camera, int position);

// Photo-electrons per second on each unbinned pixel of `camera` at local time `t` (kCcdPixels
// values), through its wheel's filter at `filter_position` (-1: the wheel is turning).
void render_camera_sky(platform::MicroTime t, int camera, int filter_position, float* rate);

}  // namespace sim
