// Main routine and console-interrupt handler.
#include "interp/main_loop.h"

#include <unistd.h>
#include <csignal>

#include "interp/command_table.h"
#include "interp/interp_state.h"
#include "interp/line_reader.h"
#include "interp/parser.h"
#include "platform/console.h"
#include "platform/program_exit.h"
#include "platform/standard_handles.h"
#include "station/startup.h"

namespace interp {

// Takes the program from start-up through the console's command cycle to its exit. run_state links
// the parts: this handler stores a break, execute() tests it before each step, and main_loop()
// sets it back to running for the next line unless it holds kQuit. The handler does no more than
// that one lock-free store, which is allowed at any point a signal can arrive.
void on_console_interrupt(int) { run_state = kBreak; }

namespace {

void bind_console_interrupt() {
  // SA_RESTART has an interrupted system call, such as a read, taken up again where it would
  // otherwise fail with EINTR.
  struct sigaction sa {};
  sa.sa_handler = on_console_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // stays bound after each delivery
  sigaction(SIGINT, &sa, nullptr);
}

// End of console input.
[[noreturn]] void end_of_input() {
  station::shutdown();
  platform::exit_program(0);  // qxb: shutdown returned
}

}  // namespace

void main_loop() {
  char line[kLineLimit + 1] = {};
  Symbol* vector[kVectorSize];
  while (run_state != kQuit) {
    // Without this, a break from the last line would keep execute() from taking a single step. A
    // break that comes later, while the line is typed, stays set, and that line is parsed but not
    // run.
    run_state = kRunning;
    clear_line_symbols();
    if (console_on == 1) platform::con_printf("*");
    int n = read_line(nullptr, line, kLineLimit);
    if (n == -1) end_of_input();
    // A full count means the buffer has no terminating zero, so it must not reach parse_line().
    if (n == kLineLimit) {
      if (console_on == 1) platform::con_printf("Input line too long.\n");
    } else if (n > 0) {
      int count = 0;
      if (const char* message = parse_line(line, vector, &count)) {
        if (console_on == 1) platform::con_printf("%s", message);
      } else {
        execute(vector);
      }
    }
    line[0] = '\0';
  }
}

int run_program(int argc, char** argv, Program variant, MachineBuilder build_machine) {
  platform::open_missing_standard_handles();
  set_program(variant);
  run_state = kRunning;
  bind_console_interrupt();
  platform::console().open(STDIN_FILENO, stdout, stderr);
  build_machine();
  // Comes after set_program(), because the table differs in qxb, and before main_loop(), whose
  // parser looks words up in it.
  register_commands();
  station::startup(argc, argv);
  main_loop();
  station::shutdown();
  platform::exit_program(0);  // qxb: returns from the main routine
}

}  // namespace interp
