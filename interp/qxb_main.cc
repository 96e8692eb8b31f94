// The qxb program.
#include "interp/main_loop.h"

int main(int argc, char** argv) { return interp::run_program(argc, argv, interp::Program::kQxb); }
