// Symbol table, name buffer and number conversion.
#include "interp/symbols.h"

#include <cstring>

#include "interp/lexer.h"

namespace interp {

// Keeps the tokens of a line in two fixed pools, the symbol table and the name buffer, which
// clear_line_symbols() empties together. lookup_symbol() only picks an index and save_name() only
// stores text; filling the table entry is left to the caller.
Symbol symbol_table[kSymbolCount];

namespace {
char g_names[kNameBufferSize];
int g_names_fill = 0;
}  // namespace

int lookup_symbol(const char* text, int token_kind) {
  bool want_string = token_kind == TOK_STRING;
  for (int i = 0; i < kSymbolCount; ++i) {
    const Symbol& s = symbol_table[i];
    if (s.type == SYM_FREE) return i;
    if (s.type == SYM_RESERVED) continue;
    // The first letters first: most names differ there, and strcmp is a call.
    if ((s.type == SYM_STRING) == want_string && s.name[0] == text[0] &&
        std::strcmp(s.name, text) == 0)
      return i;
  }
  return kSymbolCount;
}

const char* save_name(const char* text) {
  char* start = g_names + g_names_fill;
  int i = g_names_fill;
  for (const char* p = text;; ++p) {
    // The fill mark has not moved yet, so a later name overwrites the partial copy.
    if (i >= kNameBufferSize) return nullptr;
    g_names[i++] = *p;
    if (*p == '\0') break;
  }
  g_names_fill = i;
  return start;
}

int16_t number_value(const char* text) {
  uint16_t v = 0;
  if (*text == '%') {
    for (const char* p = text + 1; *p; ++p) {
      char c = *p;
      // Setting bit 0x20 folds upper case to lower: 'B' becomes 'b' and gives 11. The digits are
      // not checked here.
      int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      v = static_cast<uint16_t>(v * 16 + digit);
    }
    return static_cast<int16_t>(v);
  }
  bool negative = *text == '-';
  for (const char* p = text + (negative ? 1 : 0); *p; ++p)
    v = static_cast<uint16_t>(v * 10 + (*p - '0'));
  // For -32768, v is 32768 and negating it modulo 65536 leaves 32768, which reads as -32768.
  if (negative) v = static_cast<uint16_t>(-v);
  return static_cast<int16_t>(v);
}

void clear_line_symbols() {
  g_names_fill = 0;
  for (Symbol& s : symbol_table) {
    if (s.type == SYM_STRING || s.type == SYM_VARIABLE || s.type == SYM_NUMBER) {
      s = Symbol{"", SYM_FREE, 0, nullptr};
    }
  }
}

}  // namespace interp
