// Storage of the interpreter's global state and of the program variant.
#include "interp/interp_state.h"

#include "interp/program.h"

namespace interp {

std::atomic<int16_t> run_state{kRunning};
int16_t console_on = 1;

namespace {
Program g_program = Program::kQx;
}

void set_program(Program p) { g_program = p; }
Program program() { return g_program; }

}  // namespace interp
