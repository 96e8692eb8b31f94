// The one way the program ends. Subsystems register the part of their shutdown that is
// safe to run at any moment (flush and close a log, close the data file); every end,
// normal or fatal, runs those steps newest first, restores the terminal and exits.
#pragma once

#include <functional>

namespace platform {

// Registers a closing step; the returned id removes it again once its resource is closed.
int at_program_exit(std::function<void()> step);
void cancel_program_exit(int id);

[[noreturn]] void exit_program(int status);

// For a harness that runs the program's code many times in one process (the fuzz
// targets): once the closing steps have run, `hook` is called with the status instead of
// ending the process. The hook must not return; it leaves by throwing. nullptr restores
// the normal end.
using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);

}  // namespace platform
