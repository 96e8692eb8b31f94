// Tokenizer: token kinds, separators, limits.
#include "interp/lexer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/param_names.h"

namespace interp {
namespace {

// Checks the lexer by cutting whole lines into token lists and comparing them with the expected
// ones. tokens_of() drives next_token() the way a parser does and keeps the closing TOK_END or
// error as the last element, so each case also pins how its line ends. The table of cases covers
// kinds and separators, and a separate test covers the length limit. The PrintTo functions are
// found by GoogleTest through the namespace of their argument and only shape the failure messages.
struct Token {
  int kind;
  std::string text;
  bool operator==(const Token&) const = default;
};

// A failing case shows its tokens as {TOK_NAME "sel"}.
void PrintTo(const Token& token, std::ostream* os) {
  // token_kind_name() gives nullptr for an unknown code, which is then shown as a number.
  if (const char* name = token_kind_name(token.kind)) {
    *os << '{' << name;
  } else {
    *os << "{kind " << token.kind;
  }
  *os << ' ' << testing::PrintToString(token.text) << '}';
}

// Turns one line into its tokens: "sel 0" gives the name, the number and a final TOK_END with
// empty text.
std::vector<Token> tokens_of(const std::string& line) {
  std::vector<Token> out;
  // The position moves through the string's own storage, so `line` must stay unchanged until the
  // loop ends.
  const char* p = line.c_str();
  char text[kTokenLimit];
  for (;;) {
    int kind;
    p = next_token(p, text, &kind);
    // The text is copied into the token, because the next call overwrites the buffer.
    out.push_back({kind, text});
    // Error kinds start at TOK_ERR_NUMBER (120), above the good ones (101 to 103). Stopping at an
    // error is necessary: for "print -" the position stays on the '-', and the loop would never
    // end.
    if (kind == TOK_END || kind >= TOK_ERR_NUMBER) return out;
  }
}

// `name` becomes part of the test's name, so it has to be unique in the list and made of letters
// and digits.
struct Case {
  const char* name;
  const char* line;
  std::vector<Token> tokens;
};

// The line goes through std::string so that it prints as quoted text with its newline or 0xFF byte
// escaped, without the pointer's address.
void PrintTo(const Case& c, std::ostream* os) {
  *os << testing::PrintToString(std::string(c.line));
}

class LexerTest : public ::testing::TestWithParam<Case> {};

// Comparing whole vectors also catches a missing or surplus token.
TEST_P(LexerTest, Tokens) { EXPECT_EQ(tokens_of(GetParam().line), GetParam().tokens); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, LexerTest,
    ::testing::Values(
        Case{"NamesAndNumbers", "sel 0 type 1", {{TOK_NAME, "sel"}, {TOK_NUMBER, "0"}, {TOK_NAME, "type"}, {TOK_NUMBER, "1"}, {TOK_END, ""}}},
        Case{"HexadecimalNumber", "do 3 print %1f", {{TOK_NAME, "do"}, {TOK_NUMBER, "3"}, {TOK_NAME, "print"}, {TOK_NUMBER, "%1f"}, {TOK_END, ""}}},
        Case{"NegativeNumber", "print -32768", {{TOK_NAME, "print"}, {TOK_NUMBER, "-32768"}, {TOK_END, ""}}},
        // A letter right after digits starts the next token.
        Case{"LetterAfterDigitsStartsAName", "12ab3", {{TOK_NUMBER, "12"}, {TOK_NAME, "ab3"}, {TOK_END, ""}}},
        // The dot and other punctuation separate tokens.
        Case{"DotSeparates", "xeq night.scr", {{TOK_NAME, "xeq"}, {TOK_NAME, "night"}, {TOK_NAME, "scr"}, {TOK_END, ""}}},
        Case{"PunctuationSeparates", "a,b;c:d=e(f)g/h\\i~j", {{TOK_NAME, "a"}, {TOK_NAME, "b"}, {TOK_NAME, "c"}, {TOK_NAME, "d"}, {TOK_NAME, "e"}, {TOK_NAME, "f"}, {TOK_NAME, "g"}, {TOK_NAME, "h"}, {TOK_NAME, "i"}, {TOK_NAME, "j"}, {TOK_END, ""}}},
        Case{"BracesAreBeginAndEnd", "{ beep }", {{TOK_NAME, "begin"}, {TOK_NAME, "beep"}, {TOK_NAME, "end"}, {TOK_END, ""}}},
        Case{"BracesNeedNoBlanks", "{{}}", {{TOK_NAME, "begin"}, {TOK_NAME, "begin"}, {TOK_NAME, "end"}, {TOK_NAME, "end"}, {TOK_END, ""}}},
        Case{"QuotedString", "xeq \"night.scr\"", {{TOK_NAME, "xeq"}, {TOK_STRING, "night.scr"}, {TOK_END, ""}}},
        // Either quote closes a string.
        Case{"EitherQuoteClosesAString", "'north\" ridge", {{TOK_STRING, "north"}, {TOK_NAME, "ridge"}, {TOK_END, ""}}},
        Case{"EmptyString", "\"\"", {{TOK_STRING, ""}, {TOK_END, ""}}},
        Case{"UnclosedString", "print \"open", {{TOK_NAME, "print"}, {TOK_ERR_QUOTE, "open"}}},
        Case{"MinusWithoutDigit", "print -x", {{TOK_NAME, "print"}, {TOK_ERR_NUMBER, ""}}},
        Case{"MinusAtTheEnd", "print -", {{TOK_NAME, "print"}, {TOK_ERR_NUMBER, ""}}},
        Case{"PercentWithoutHexDigit", "print %g", {{TOK_NAME, "print"}, {TOK_ERR_HEX, ""}}},
        // The line ends at a newline, a zero byte or a 0xFF byte.
        Case{"NewlineEndsTheLine", "beep\nbeep", {{TOK_NAME, "beep"}, {TOK_END, ""}}},
        Case{"ByteFFEndsTheLine", "beep \xff beep", {{TOK_NAME, "beep"}, {TOK_END, ""}}},
        Case{"ByteFFEndsAnOpenString", "\"a\xff\"", {{TOK_ERR_QUOTE, "a"}}},
        Case{"BlanksOnly", "  \t  ", {{TOK_END, ""}}}),
    qx_test::CaseNamedBy<&Case::name>());
// clang-format on

TEST(LexerLimits, NinetyNineCharactersAreATokenAHundredAreTooLong) {
  for (const std::string prefix : {"", "%", "-", "\""}) {
    // A digit is valid after both '%' and '-', so the run stays one token.
    std::string fill = prefix == "%" || prefix == "-" ? "1" : "a";
    // The prefix counts towards the limit because the lexer stores it: '%' and 98 digits make 99
    // characters.
    std::string ok = prefix + std::string(99 - prefix.size(), fill[0]);
    std::string too_long = prefix + std::string(100 - prefix.size(), fill[0]);
    // Quotes are not stored, so here the 99 or 100 characters all lie between them.
    if (prefix == "\"") {
      ok = "\"" + std::string(99, 'a') + "\"";
      too_long = "\"" + std::string(100, 'a') + "\"";
    }
    auto good = tokens_of(ok);
    // TOK_END would pass this test too; the size of 99 below rules it out.
    EXPECT_LT(good[0].kind, TOK_ERR_NUMBER) << prefix;
    EXPECT_EQ(good[0].text.size(), 99u) << prefix;
    EXPECT_EQ(tokens_of(too_long)[0].kind, TOK_ERR_LONG) << prefix;
  }
}

}  // namespace
}  // namespace interp
