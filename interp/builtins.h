// The built-in statements of the command language. Each is a command handler: it
// takes the position after its own entry and returns the position after its arguments.
#pragma once

#include "interp/symbols.h"

namespace interp {

Position cmd_date(Position p);   // the operating system's "date" command
Position cmd_print(Position p);  // print value
Position cmd_do(Position p);     // do n stmt | do var first last stmt
Position cmd_begin(Position p);  // begin ... end
Position cmd_stop(Position p);   // end the program after this line
Position cmd_xeq(Position p);    // xeq file: run a script
Position cmd_sys(Position p);    // sys text: run a command line
Position cmd_sleep(Position p);  // sleep seconds
Position cmd_pause(Position p);  // wait for a key, then read a character
Position cmd_beep(Position p);   // BEL

}  // namespace interp
