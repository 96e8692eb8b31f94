// Parser, executor and the argument step.
#include "interp/parser.h"

#include "interp/interp_state.h"
#include "interp/lexer.h"

namespace interp {

// Turns a line into a vector of pointers into the symbol table, closed by a null pointer, and runs
// it. parse_line() creates symbols for words it has not met; execute() then walks the vector with
// step(). A command's handler gets the position after its own name, takes its arguments through
// step() or take_text(), and returns where it stopped, so control and position travel together. A
// run_state other than running ends the walk.
Symbol* const kNoArguments[1] = {nullptr};

// Returns nullptr on success, else the message to print; then the vector has no closing null and
// must not be executed. "sel 0 type 1" gives four pointers, a null and a count of 4.
const char* parse_line(const char* line, Symbol** vector, int* count_out) {
  char text[kTokenLimit];
  int i = 0;
  for (;;) {
    if (i >= kVectorSize) return "Program vector overflow.\n";
    int kind;
    line = next_token(line, text, &kind);
    switch (kind) {
      // clang-format off
      case TOK_ERR_NUMBER: return "Numeric value expected.\n";
      case TOK_ERR_HEX: return "Hexadecimal value expected.\n";
      case TOK_ERR_QUOTE: return "Closing quote expected.\n";
      case TOK_ERR_LONG: return "Token too long.\n";
      case TOK_END:
        vector[i] = nullptr;  // i < kVectorSize: the overflow test came first
        *count_out = i;
        return nullptr;
      default: break;
        // clang-format on
    }
    int index = lookup_symbol(text, kind);
    if (index >= kSymbolCount) return "Symbol table full.\n";
    Symbol& s = symbol_table[index];
    if (s.type == SYM_FREE) {
      // `text` is overwritten by the next token, so the symbol needs a saved name. If saving
      // fails, the entry is still untouched and free.
      const char* name = save_name(text);
      if (!name) return "Name buffer full.\n";
      s.name = name;
      s.handler = nullptr;
      if (kind == TOK_NAME) {
        s.type = SYM_VARIABLE;
        s.value = 0;
      } else if (kind == TOK_NUMBER) {
        s.type = SYM_NUMBER;
        s.value = number_value(text);
      } else {
        s.type = SYM_STRING;
        s.value = 0;
      }
    }
    vector[i++] = &s;
  }
}

Position step(Position position, int16_t* type_out, int16_t* value_out) {
  *type_out = 0;
  *value_out = 0;
  // At the end or after a break the position does not move and type and value stay 0.
  if (*position == nullptr || run_state != kRunning) return position;
  const Symbol& s = **position;
  if (s.type == SYM_COMMAND) return s.handler(position + 1);
  *type_out = s.type;
  *value_out = s.value;
  return position + 1;
}

Position step(Position position) {
  int16_t type, value;
  return step(position, &type, &value);
}

void execute(Position vector) {
  Position p = vector;
  while (run_state == kRunning && *p != nullptr) p = step(p);
}

// Gives the symbol's name whatever its type, so `xeq night` and `xeq "night"` yield the same text.
// At the end of the vector the text is empty and the position stays on the null.
Position take_text(Position position, const char** text_out) {
  if (*position == nullptr) {
    *text_out = "";
    return position;
  }
  *text_out = (*position)->name;
  return position + 1;
}

}  // namespace interp
