// The image-file commands of the command language: writing the current camera's image
// and its 4 x 4 binning.
#pragma once

#include "interp/symbols.h"

namespace image {

using interp::Position;

Position cmd_wthd(Position p);
Position cmd_bin4x4(Position p);

}  // namespace image
