// Built-in statements that steer execution and print values: do, begin, stop, print.
#include "interp/builtins.h"
#include "interp/interp_state.h"
#include "interp/parser.h"
#include "platform/console.h"

namespace interp {

Position cmd_print(Position p) {
  int16_t type, value;
  // The type is ignored and the value is a signed 16-bit number, so 65535 prints as -1.
  p = step(p, &type, &value);
  platform::con_printf("%d\n", value);
  return p;
}

Position cmd_do(Position p) {
  int16_t type, count;
  Position var_entry = p;
  Position after = step(p, &type, &count);
  if (type == SYM_NUMBER) {
    Position statement = after;
    Position end = statement;
    // Each pass runs the statement again from the same position. With a count of 0 no pass runs
    // and end stays before the statement, so the caller runs it once.
    for (int16_t n = 0; n < count && run_state == kRunning; ++n) end = step(statement);
    return end;
  }
  if (type != SYM_VARIABLE) return after;

  Symbol& variable = **var_entry;
  int16_t first, last;
  after = step(after, &type, &first);
  Position statement = step(after, &type, &last);
  Position end = statement;
  variable.value = first;
  while (variable.value <= last && run_state == kRunning) {
    end = step(statement);
    variable.value = static_cast<int16_t>(variable.value + 1);
  }
  return end;
}

// Stops at the end entry without passing it, so an inner end also stops the outer block: "do 2 {
// beep { beep } beep }" beeps 2 * 2 + 1 = 5 times.
Position cmd_begin(Position p) {
  while (*p != nullptr && (*p)->type != SYM_END && run_state == kRunning) p = step(p);
  return p;
}

Position cmd_stop(Position p) {
  run_state = kQuit;
  return p;
}

}  // namespace interp
