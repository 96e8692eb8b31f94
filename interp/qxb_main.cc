// The qxb program, on the simulated station.
#include "interp/main_loop.h"
#include "sim/station_machine.h"

int main(int argc, char** argv) {
  return interp::run_program(argc, argv, interp::Program::kQxb,
                             [] { sim::build_station_machine_from_environment(); });
}
