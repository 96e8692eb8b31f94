// Hex dumps and their reading back.
#include "tests/hex_dump.h"

#include <algorithm>
#include <cstdio>

namespace qx_test {

namespace {

// Writes bytes as lines of offset, hex digits and printable characters, and reads such text back
// strictly. The reader takes digits from fixed columns, then has the writer format the same bytes
// again and compares the lines. Both therefore depend on one layout, and changing it makes stored
// dumps unreadable.
constexpr size_t kHexColumn = 10;  // after the offset and two blanks
constexpr size_t kHexEnd = kHexColumn + 3 * kHexDumpLineBytes + 1;  // a blank between the halves

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string hex_dump_line(std::span<const uint8_t> bytes, size_t offset) {
  std::span<const uint8_t> piece =
      bytes.subspan(offset, std::min(kHexDumpLineBytes, bytes.size() - offset));
  char text[16];
  std::snprintf(text, sizeof text, "%08zx  ", offset);
  std::string line = text;
  std::string ascii;
  for (size_t i = 0; i < kHexDumpLineBytes; ++i) {
    if (i < piece.size()) {
      std::snprintf(text, sizeof text, "%02x ", piece[i]);
      line += text;
      ascii += piece[i] >= 0x20 && piece[i] < 0x7f ? char(piece[i]) : '.';
    } else {
      // Blanks fill a short last line, keeping the character column in place and marking for the
      // reader where the bytes end.
      line += "   ";
    }
    if (i == kHexDumpLineBytes / 2 - 1) line += ' ';
  }
  return line + " |" + ascii + "|";
}

std::string hex_dump(std::span<const uint8_t> bytes) {
  std::string dump;
  for (size_t offset = 0; offset < bytes.size(); offset += kHexDumpLineBytes)
    dump += hex_dump_line(bytes, offset) + "\n";
  return dump;
}

std::optional<std::vector<uint8_t>> parse_hex_dump(std::string_view text) {
  std::vector<uint8_t> bytes;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    unsigned long offset = 0;
    // The length check keeps the column reads below in range. The offset must equal the count of
    // bytes read so far, which refuses a repeated line or a gap.
    if (line.size() < kHexEnd ||
        std::sscanf(std::string(line.substr(0, 8)).c_str(), "%lx", &offset) != 1 ||
        offset != bytes.size())
      return std::nullopt;
    size_t count = 0;
    for (size_t i = 0; i < kHexDumpLineBytes; ++i) {
      // The second half sits one column further right; byte 0 is at column 10, byte 1 at 13.
      size_t at = kHexColumn + 3 * i + (i >= kHexDumpLineBytes / 2);
      if (line[at] == ' ') break;
      int high = hex_digit(line[at]), low = hex_digit(line[at + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      bytes.push_back(uint8_t(high * 16 + low));
      ++count;
    }
    if (count == 0) return std::nullopt;
    // The line must be exactly what the dump of these bytes would be.
    if (line != hex_dump_line(bytes, offset)) return std::nullopt;
  }
  return bytes;
}

}  // namespace qx_test
