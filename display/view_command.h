// The view command: both cameras' latest images on the graphics screen.
#pragma once

#include "interp/symbols.h"

namespace display {

interp::Position cmd_view(interp::Position p);

}  // namespace display
