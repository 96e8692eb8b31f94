// The field-of-view mask: which pixels of an image lie inside the camera's circular
// fisheye field, so that the view's histograms and grey scaling count only the sky.
// Built once at start-up for each of the square image widths the station produces
// (512, 256 and 128 pixels: 1 x 1, 2 x 2 and 4 x 4 binning), one bit per pixel.
#pragma once

#include <cstdint>

namespace station {

void build_view_mask();

// Whether pixel `index` (row-major, rows of `width` pixels) of a width x width image lies
// inside the field: its centre nearer than width / 2 to the image centre. Pixels of an
// image of another width, or beyond its last row, are outside.
bool view_mask_selects(uint32_t index, int width);

}  // namespace station
