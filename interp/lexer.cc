// Tokenizer of the command language, and the names of its token kinds.
#include "interp/lexer.h"

#include <iterator>

namespace interp {

namespace {

// Cuts a command line into tokens, one per call. next_token() skips separators, chooses the
// token's kind from its first character and gathers the text through TokenText, which guards the
// caller's buffer. Nothing is remembered between calls: the caller passes the returned position
// back in until it gets TOK_END or an error kind. The table of kind names stands apart from this
// and only serves token_kind_name().
struct KindName {
  int kind;
  const char* name;
};
// clang-format off
constexpr KindName kKindNames[] = {
    {TOK_END, "TOK_END"},
    {TOK_NAME, "TOK_NAME"},
    {TOK_NUMBER, "TOK_NUMBER"},
    {TOK_STRING, "TOK_STRING"},
    {TOK_ERR_NUMBER, "TOK_ERR_NUMBER"},
    {TOK_ERR_HEX, "TOK_ERR_HEX"},
    {TOK_ERR_QUOTE, "TOK_ERR_QUOTE"},
    {TOK_ERR_LONG, "TOK_ERR_LONG"},
};
// clang-format on

constexpr bool kinds_ascend() {
  for (size_t i = 1; i < std::size(kKindNames); ++i)
    if (kKindNames[i - 1].kind >= kKindNames[i].kind) return false;
  return true;
}
// Every kind once, in the order of lexer.h, from the first to the last.
static_assert(std::size(kKindNames) == kTokenKindCount && kinds_ascend());
static_assert(kKindNames[0].kind == TOK_END &&
              kKindNames[kTokenKindCount - 1].kind == TOK_ERR_LONG);

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_hex(unsigned char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The zero byte counts as an end, which also makes the look at p[1] below valid: after a last '-'
// it finds the terminator.
bool ends_line(unsigned char c) { return c == '\n' || c == 0 || c == 0xFF; }
bool starts_token(unsigned char c) {
  return is_letter(c) || is_digit(c) || c == '-' || c == '%' || c == '"' || c == '\'' || c == '{' ||
         c == '}';
}

// Collects token characters with the length test made after each one.
struct TokenText {
  char* out;
  int count = 0;
  // The 99th character still fits, with its zero in the last byte, out[99]. The 100th lands on
  // out[99] and is overwritten by the zero, so a token that is too long leaves its first 99
  // characters.
  bool add(char c) {
    out[count++] = c;
    if (count == kTokenLimit) {
      out[count - 1] = '\0';  // too long: the buffer holds kTokenLimit bytes
      return false;
    }
    out[count] = '\0';
    return true;
  }
};

}  // namespace

const char* token_kind_name(int kind) {
  for (const KindName& k : kKindNames)
    if (k.kind == kind) return k.name;
  return nullptr;
}

const char* next_token(const char* line_pos, char* text_out, int* kind_out) {
  // Bytes are read unsigned because a signed char holding 0xFF would be -1 and never match the
  // end-of-line test.
  const auto* p = reinterpret_cast<const unsigned char*>(line_pos);
  text_out[0] = '\0';
  *kind_out = TOK_END;
  while (!ends_line(*p) && !starts_token(*p)) ++p;
  // The position stays on the terminator, so a further call gives TOK_END again.
  if (ends_line(*p)) return reinterpret_cast<const char*>(p);

  TokenText text{text_out};
  auto done = [&](int kind) {
    *kind_out = kind;
    return reinterpret_cast<const char*>(p);
  };
  auto add = [&](unsigned char c) { return text.add(static_cast<char>(c)); };

  unsigned char c = *p;
  if (c == '{' || c == '}') {
    // A brace is spelled out as the word it stands for, so the parser looks up the same symbol for
    // `{` and `begin`. Both words are far below the limit, so add() cannot fail.
    for (const char* w = c == '{' ? "begin" : "end"; *w; ++w) add(static_cast<unsigned char>(*w));
    ++p;
    return done(TOK_NAME);
  }
  if (is_letter(c)) {
    while (is_letter(*p) || is_digit(*p))
      if (!add(*p++)) return done(TOK_ERR_LONG);
    return done(TOK_NAME);
  }
  if (is_digit(c) || c == '-') {
    if (c == '-') {
      // The position stays on the '-', so a caller must stop at this error or it would read the
      // same one again.
      if (!is_digit(p[1])) return done(TOK_ERR_NUMBER);
      add(*p++);
    }
    while (is_digit(*p))
      if (!add(*p++)) return done(TOK_ERR_LONG);
    return done(TOK_NUMBER);
  }
  if (c == '%') {
    if (!is_hex(p[1])) return done(TOK_ERR_HEX);
    // The '%' is kept in the text and tells hexadecimal from decimal, as both have the kind
    // TOK_NUMBER: %1f gives "%1f".
    add(*p++);
    while (is_hex(*p))
      if (!add(*p++)) return done(TOK_ERR_LONG);
    return done(TOK_NUMBER);
  }
  // A quote opens a string; either quote closes it.
  ++p;
  while (*p != '"' && *p != '\'') {
    // Tested before the byte is stored, so an open string ends at its line and leaves the text
    // read so far.
    if (ends_line(*p)) return done(TOK_ERR_QUOTE);
    if (!add(*p++)) return done(TOK_ERR_LONG);
  }
  ++p;
  return done(TOK_STRING);
}

}  // namespace interp
