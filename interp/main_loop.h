// The program's main routine: binds the console interrupt, has the machine the station
// runs on put in place, registers the command table, starts the station and runs one
// cycle per console line (prompt, read, parse, execute) until `stop` or the end of input.
#pragma once

#include "interp/program.h"

namespace interp {

// Puts in place the machine the station runs on (the program's entry point chooses it:
// the simulated station's models, say). Called once the console is open; it may end the
// program with a message.
using MachineBuilder = void (*)();

int run_program(int argc, char** argv, Program variant, MachineBuilder build_machine);

// One cycle per console line (prompt, read, parse, execute) until `stop` sets run_state
// to quit; the end of console input shuts the station down and ends the program.
void main_loop();

// The console-interrupt (SIGINT) handler: only stores a break into run_state.
void on_console_interrupt(int signal_number);

}  // namespace interp
