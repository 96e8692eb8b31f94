// Hex dumps: the line format golden files are written in, and reading it back only as
// written.
#include "tests/hex_dump.h"

#include <gtest/gtest.h>

namespace qx_test {
namespace {

// Eighteen bytes make one full line and one of two bytes. They include the edges of the printable
// range: 0x20 and 0x7e show as themselves, 0x7f and 0x80 as dots.
TEST(HexDumpTest, LinesShowOffsetHexAndAsciiAndReadBack) {
  std::vector<uint8_t> bytes = {'Q', 'X',  0x00, 0x7f, 0x0f, 0x03, 0xea, 0x07, ' ',
                                '~', 0x80, 0xff, '5',  '.',  '0',  0x00, 0x01, 'a'};
  const std::string dump = hex_dump(bytes);
  // The short line's hex part is padded, so its ASCII starts in the same column as a full line's.
  EXPECT_EQ(dump,
            "00000000  51 58 00 7f 0f 03 ea 07  20 7e 80 ff 35 2e 30 00  |QX...... ~..5.0.|\n"
            "00000010  01 61                                             |.a|\n");
  EXPECT_EQ(parse_hex_dump(dump), bytes);
  EXPECT_EQ(hex_dump({}), "");
  // Empty text is a valid dump of no bytes: an empty vector, not nullopt.
  EXPECT_EQ(parse_hex_dump(""), std::vector<uint8_t>{});
}

TEST(HexDumpTest, OnlyLinesAsTheDumpWritesThemAreRead) {
  const std::string line0 =
      "00000000  51 58 00 7f 0f 03 ea 07  20 7e 80 ff 35 2e 30 00  |QX...... ~..5.0.|\n";
  const std::string line1 = "00000010  01 61                                             |.a|\n";
  const std::string refused[] = {
      line1,                              // does not start at offset 0
      line0 + line0,                      // offset 0 twice
      line0.substr(0, line0.size() - 1),  // no line end
      "00000000  51 58 00 7f 0f 03 ea 07  20 7e 80 ff 35 2e 30 00  |QX...... ~..5.1.|\n",
      "00000000  51 58 00 7F 0f 03 ea 07  20 7e 80 ff 35 2e 30 00  |QX...... ~..5.0.|\n",
      "00000000  51 58 00 7f 0f 03 ea 07  20 7e 80 ff 35 2e 30 0   |QX...... ~..5.0.|\n",
      "# a title\n",
  };
  for (const std::string& text : refused) EXPECT_FALSE(parse_hex_dump(text)) << text;
  // The same two lines are accepted in order, so line1 was refused above for its offset, not its
  // format.
  EXPECT_TRUE(parse_hex_dump(line0 + line1));
}

}  // namespace
}  // namespace qx_test
