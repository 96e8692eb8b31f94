// Number arguments of the camera commands.
#include "camera/command_args.h"

#include "interp/parser.h"
#include "interp/report.h"

namespace camera {

// Each call moves the position past one symbol, number or not, and take_number adds the caller's
// message when the symbol is not a number.
bool next_number(interp::Position& p, int16_t* value) {
  int16_t type = 0;
  p = interp::step(p, &type, value);
  return type == interp::SYM_NUMBER;
}

bool take_number(interp::Position& p, int16_t* value, const char* missing) {
  if (next_number(p, value)) return true;
  interp::report_msg(interp::kError, "%s", missing);
  return false;
}

}  // namespace camera
