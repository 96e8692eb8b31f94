// The field-of-view mask: which pixels of an image lie inside the camera's circular
// fisheye field, so that the view's histograms and grey scaling count only the sky.
// Built once at start-up for each of the square image widths the station produces
// (512, 256 and 128 pixels: 1 x 1, 2 x 2 and 4 x 4 binning), one bit per pixel.
#pragma once

#include <cstdint>
#include <span>

namespace station {

void build_view_mask();

// The mask of a width x width image: pixel `index` (row-major, rows of `width` pixels)
// lies inside the field, its centre nearer than width / 2 to the image centre, when bit
// index & 7 of byte index >> 3 is set. Empty for an image of another width; pixels beyond
// the last row are outside.
std::span<const uint8_t> view_mask(int width);

}  // namespace station
