// The lexer: one token at a time from a line of the command language.
#pragma once

namespace interp {

// Token kinds (the values are the program's own codes), in ascending order; the lexer's
// table of their names lists them in the same order.
constexpr int TOK_END = 0;
constexpr int TOK_NAME = 101;
constexpr int TOK_NUMBER = 102;
constexpr int TOK_STRING = 103;
constexpr int TOK_ERR_NUMBER = 120;  // '-' not followed by a digit
constexpr int TOK_ERR_HEX = 121;     // '%' not followed by a hexadecimal digit
constexpr int TOK_ERR_QUOTE = 122;   // string not closed on its line
constexpr int TOK_ERR_LONG = 123;    // token of 100 characters or more
constexpr int kTokenKindCount = 8;   // the kinds above

// The name of a token kind as written above ("TOK_NAME"), for test output; nullptr for
// a code that is no token kind.
const char* token_kind_name(int kind);

constexpr int kTokenLimit = 100;  // a token holds at most kTokenLimit - 1 characters

// Reads one token at `line_pos` into `text_out` (at least kTokenLimit bytes, always
// zero-terminated) and its kind into `kind_out`; returns the position after it.
const char* next_token(const char* line_pos, char* text_out, int* kind_out);

}  // namespace interp
