// The parser turns a line into a program vector of symbol references; the executor
// walks a vector, and step() is the one move through it that both the executor and
// every command handler (fetching its arguments) use.
#pragma once

#include <cstdint>

#include "interp/symbols.h"

namespace interp {

constexpr int kVectorSize = 50;  // entries of a program vector; a line holds at most 49 tokens

// Fills `vector` (kVectorSize entries) from `line`, sets `*count_out` and closes the
// vector (vector[count] = nullptr, so it is ready for execute()); returns nullptr on
// success, else the parser's message (the vector is then not closed and must not be
// executed).
const char* parse_line(const char* line, Symbol** vector, int* count_out);

// Runs a closed vector while run_state is 0.
void execute(Position vector);

// One step: a command runs (with its arguments) and the position after them is
// returned; any other entry delivers its type and value. At the end of the vector, or
// after a break, the position comes back unchanged with type and value 0.
Position step(Position position, int16_t* type_out, int16_t* value_out);
Position step(Position position);

// A handler called directly by other code gets this empty position.
extern Symbol* const kNoArguments[1];

// The text of the argument at `position` (a string's contents, or a name or number as
// typed; "" at the end of the vector); returns the position after it without running it.
Position take_text(Position position, const char** text_out);

}  // namespace interp
