// Symbol table, parser messages, number values and step.
#include "interp/parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "interp/command_table.h"
#include "interp/interp_state.h"
#include "interp/lexer.h"
#include "interp/program.h"
#include "interp/symbols.h"

namespace interp {
namespace {

// The tests drive parse_line() and step() through a fixture that holds one program vector and its
// token count, and check number_value() directly. SetUp selects qx, marks the program as running
// and registers the commands, because names such as do and on resolve only through the symbol
// table. That table and the name buffer are globals that outlive a test, so the tests that parse
// call clear_line_symbols() first; symbols left by an earlier line would otherwise take up slots
// and name bytes.
class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_program(Program::kQx);
    run_state = kRunning;
    register_commands();
  }
  const char* parse(const std::string& line) { return parse_line(line.c_str(), vector_, &count_); }
  Symbol* vector_[kVectorSize];
  int count_ = 0;
};

// All n tokens share one symbol, so a line can reach the vector's limit without filling the symbol
// table first.
std::string tokens(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "beep ";
  return s;
}

TEST_F(ParserTest, Messages) {
  struct Case {
    std::string line;
    const char* message;
  } cases[] = {
      {"print \"x", "Closing quote expected.\n"},
      {"print -x", "Numeric value expected.\n"},
      {"print %g", "Hexadecimal value expected.\n"},
      {"print " + std::string(100, 'a'), "Token too long.\n"},
      {tokens(50), "Program vector overflow.\n"},
      {tokens(49), nullptr},
      {"print " + std::string(99, 'a'), nullptr},
  };
  for (const Case& c : cases) {
    // Each case starts with an empty name buffer, so the 99-character name, 100 bytes with its
    // zero, is judged on its own.
    clear_line_symbols();
    const char* m = parse(c.line);
    if (c.message) {
      ASSERT_NE(m, nullptr) << c.line;
      EXPECT_STREQ(m, c.message) << c.line;
    } else {
      EXPECT_EQ(m, nullptr) << c.line;
    }
  }
  // The longest line fills the vector to its last entry, the closing one.
  clear_line_symbols();
  // The vector is prefilled with a non-null entry so that the check of vector_[49] proves that
  // parse_line() wrote the closing entry.
  std::fill(std::begin(vector_), std::end(vector_), &symbol_table[0]);
  ASSERT_EQ(parse(tokens(49)), nullptr);
  EXPECT_EQ(count_, 49);
  EXPECT_EQ(vector_[49], nullptr);
  // Entry 0 still refers to a token of the previous line, so this shows that an empty line closes
  // the vector too.
  ASSERT_EQ(parse(""), nullptr);
  EXPECT_EQ(count_, 0);
  EXPECT_EQ(vector_[0], nullptr);
}

TEST_F(ParserTest, NumberValuesWrapInSixteenBits) {
  struct Case {
    const char* text;
    int16_t value;
  } cases[] = {{"0", 0},      {"31", 31},      {"%1f", 31},    {"%FF", 255}, {"-32768", -32768},
               {"65535", -1}, {"70000", 4464}, {"%1FFFF", -1}, {"-1", -1},   {"%aB", 0xAB}};
  // Only the low 16 bits count, read as signed: 70000 - 65536 gives 4464, while 65535 and %1FFFF
  // both leave 0xFFFF, which is -1.
  for (const Case& c : cases) EXPECT_EQ(number_value(c.text), c.value) << c.text;
}

TEST_F(ParserTest, RegisteredNamesResolveAndStringsLiveApart) {
  clear_line_symbols();
  // The quoted do has the same text as the command, yet must get a symbol of its own.
  ASSERT_EQ(parse("do \"do\" on end Print"), nullptr);
  ASSERT_EQ(count_, 5);
  EXPECT_EQ(vector_[0], &symbol_table[kCmdDo]);
  EXPECT_EQ(vector_[1]->type, SYM_STRING);
  EXPECT_EQ(vector_[2], &symbol_table[kConstOn]);
  EXPECT_EQ(vector_[3], &symbol_table[kSymEnd]);
  EXPECT_EQ(vector_[4]->type, SYM_VARIABLE);               // names are case-sensitive
  EXPECT_EQ(vector_[1] - symbol_table, kRegisteredCount);  // new symbols take the lowest free slots
  EXPECT_EQ(vector_[4] - symbol_table, kRegisteredCount + 1);
}

TEST_F(ParserTest, RepeatedTokensReuseTheirSymbolAndClearingFreesThem) {
  clear_line_symbols();
  ASSERT_EQ(parse("x 5 x 5 \"s\" \"s\""), nullptr);
  // The pointers are compared, not the contents: a repeated token must not use up a second slot.
  EXPECT_EQ(vector_[0], vector_[2]);
  EXPECT_EQ(vector_[1], vector_[3]);
  EXPECT_EQ(vector_[4], vector_[5]);
  EXPECT_EQ(vector_[1]->value, 5);
  clear_line_symbols();
  for (int i = kRegisteredCount; i < kSymbolCount; ++i) EXPECT_EQ(symbol_table[i].type, SYM_FREE);
  EXPECT_EQ(symbol_table[kCmdDo].type, SYM_COMMAND);
}

TEST_F(ParserTest, SymbolTableAndNameBufferLimits) {
  clear_line_symbols();
  std::string line;
  // The names v0 to v23 take 10 * 3 + 14 * 4 = 86 bytes with their zeros, well under 200, so the
  // table is what runs out first.
  for (int i = 0; i < kSymbolCount - kRegisteredCount; ++i) line += "v" + std::to_string(i) + " ";
  ASSERT_EQ(parse(line), nullptr);  // 24 new symbols fill the table
  // The symbols are deliberately not cleared before this line, so the new name finds no free slot.
  EXPECT_STREQ(parse("another"), "Symbol table full.\n");

  clear_line_symbols();
  // 200 bytes of names: two names of 99 characters plus their zeros take 200 bytes.
  ASSERT_EQ(parse(std::string(99, 'a') + " " + std::string(99, 'b')), nullptr);
  // Only two of the free slots are taken here, so the message can come only from the full name
  // buffer.
  EXPECT_STREQ(parse("c"), "Name buffer full.\n");
}

TEST_F(ParserTest, QxbLeavesTheBin4x4SlotEmpty) {
  set_program(Program::kQxb);
  // SetUp has already registered the commands for qx, so they are registered again once the
  // variant has changed.
  register_commands();
  clear_line_symbols();
  ASSERT_EQ(parse("bin4x4"), nullptr);
  EXPECT_EQ(vector_[0]->type, SYM_VARIABLE);
  // lookup_symbol() passes over a reserved slot; were it marked free, the scan would stop there
  // and this new name would take the command's index.
  EXPECT_NE(vector_[0] - symbol_table, kCmdBin4x4);
  EXPECT_EQ(symbol_table[kCmdBin4x4].type, SYM_RESERVED);
}

TEST_F(ParserTest, StepDeliversTypesAndStopsAtTheEndAndAfterABreak) {
  clear_line_symbols();
  ASSERT_EQ(parse("7 on \"s\" x"), nullptr);
  int16_t type, value;
  Position p = vector_;
  p = step(p, &type, &value);
  EXPECT_EQ(type, SYM_NUMBER);
  EXPECT_EQ(value, 7);
  p = step(p, &type, &value);
  EXPECT_EQ(type, SYM_CONSTANT);
  EXPECT_EQ(value, 1);
  p = step(p, &type, &value);
  EXPECT_EQ(type, SYM_STRING);
  EXPECT_EQ(value, 0);
  p = step(p, &type, &value);
  EXPECT_EQ(type, SYM_VARIABLE);
  // The position stays on the closing entry, so a further call cannot walk past the vector.
  Position end = step(p, &type, &value);
  EXPECT_EQ(end, p);
  EXPECT_EQ(type, 0);
  run_state = kBreak;
  // The first entry is the number 7, so type 0 shows that the break is tested before the entry is
  // delivered.
  EXPECT_EQ(step(vector_, &type, &value), vector_);
  EXPECT_EQ(type, 0);
  run_state = kRunning;
}

}  // namespace
}  // namespace interp
