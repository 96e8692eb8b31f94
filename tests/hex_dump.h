// Readable dumps of binary records, for golden files a reviewer can read and diff: each
// line an offset, 16 bytes in hex and the same bytes as ASCII (a dot for the rest), as
// `hexdump -C` prints them; and the bytes read back from such lines.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qx_test {

constexpr size_t kHexDumpLineBytes = 16;

// "00000050  00 00 02 00 00 00 00 00  10 00 0f 03 ea 07 00 00  |................|\n" per
// 16 bytes; the last line holds what is left.
std::string hex_dump(std::span<const uint8_t> bytes);
// One line of the dump: the bytes from `offset` (at most 16).
std::string hex_dump_line(std::span<const uint8_t> bytes, size_t offset);

// The bytes of hex_dump's lines, which must follow each other from offset 0; nullopt for
// anything else.
std::optional<std::vector<uint8_t>> parse_hex_dump(std::string_view text);

}  // namespace qx_test
