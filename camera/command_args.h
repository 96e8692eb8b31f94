// Argument fetching shared by the camera commands: each argument must be a number
// written on the line, else the command prints its own message and changes nothing.
#pragma once

#include <cstdint>

#include "interp/symbols.h"

namespace camera {

// Takes the next argument with step(), moving `p` past it; true with `*value` set when
// it is a number.
bool next_number(interp::Position& p, int16_t* value);
// The same, reporting `missing` as an error when the argument is not a number.
bool take_number(interp::Position& p, int16_t* value, const char* missing);

}  // namespace camera
