// Program end with the registered closing steps.
#include "platform/program_exit.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/console.h"
#include "platform/terminal.h"

namespace platform {

namespace {
// Never destroyed: objects that outlive main (the machine's models) still cancel their
// steps while the process winds down.
std::map<int, std::function<void()>>& steps() {
  static auto* s = new std::map<int, std::function<void()>>;
  return *s;
}
int g_next_id = 1;
ExitHook g_exit_hook = nullptr;
}  // namespace

int at_program_exit(std::function<void()> step) {
  int id = g_next_id++;
  steps().emplace(id, std::move(step));
  return id;
}

void cancel_program_exit(int id) { steps().erase(id); }

void exit_program(int status) {
  // Each step runs once even if it ends the program itself.
  while (!steps().empty()) {
    auto node = steps().extract(std::prev(steps().end()));
    node.mapped()();
  }
  con_flush();
  std::fflush(stderr);
  terminal_restore();
  if (g_exit_hook) g_exit_hook(status);
  std::exit(status);
}

void set_exit_hook(ExitHook hook) { g_exit_hook = hook; }

}  // namespace platform
