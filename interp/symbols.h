// The symbol table: every token of a line becomes a reference to one of its 83
// entries. Registered commands and constants fill the low indices for the whole run;
// numbers, strings and new names of a line take the lowest free slots and live until
// the next console line clears them. Their names live in the 200-byte name buffer.
#pragma once

#include <cstdint>

namespace interp {

// Symbol types (the values are the program's own codes).
constexpr int16_t SYM_STRING = 103;
constexpr int16_t SYM_FREE = 106;
constexpr int16_t SYM_COMMAND = 107;
constexpr int16_t SYM_VARIABLE = 108;
constexpr int16_t SYM_NUMBER = 109;
constexpr int16_t SYM_CONSTANT = 111;
constexpr int16_t SYM_END = 112;
// A slot that is neither free nor matches any token (qxb's unused command index).
constexpr int16_t SYM_RESERVED = 0;

struct Symbol;
// A position in a program vector: a run of symbol references closed by nullptr.
using Position = Symbol* const*;
// A command handler: takes the position after its own entry, returns the position
// after the last argument it consumed.
using Handler = Position (*)(Position);

struct Symbol {
  const char* name;
  int16_t type;
  int16_t value;
  Handler handler;  // SYM_COMMAND only
};

// The registered symbols (the station's 56 and the 3 commands added after them) and
// the 24 free slots that a line, or a script and the scripts it calls, may fill.
constexpr int kFreeSymbols = 24;
constexpr int kSymbolCount = 56 + 3 + kFreeSymbols;
constexpr int kNameBufferSize = 200;

extern Symbol symbol_table[kSymbolCount];

// Index of the symbol matching `text` (strings and names are separate name spaces),
// else of the first free slot, else kSymbolCount.
int lookup_symbol(const char* text, int token_kind);
// Copies `text` into the name buffer; nullptr when it does not fit.
const char* save_name(const char* text);
// Value of a number token's text, in wrapping 16-bit arithmetic.
int16_t number_value(const char* text);
// Frees the symbols created since the last call and empties the name buffer.
void clear_line_symbols();

}  // namespace interp
