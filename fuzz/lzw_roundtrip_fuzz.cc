// Fuzz target: the LZW compressor on arbitrary data. Its stream must equal the plain
// reference coder's byte for byte whatever pieces the data are handed to the encoder in,
// and must expand to the data again, within an output limit of their very size.
// The first two bytes stretch the rest to reach the code widths and dictionary resets of long
// images: it is repeated up to a length that byte 0 sets on a doubling scale (below 64: as
// it is), each copy the one before with the bits of byte 1 flipped by a pseudo-random
// sequence (0: plain repeats, long strings; 0xFF: noise, which fills the dictionary fast). The
// third byte sets the size of the pieces, at most 2048 of them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/lzw_coders.h"
#include "tests/lzw_reference.h"

namespace {

// Every piece is a call with its own set-up: long data in single bytes cost more than
// coding them, and find nothing that short data in single bytes do not.
constexpr size_t kMostPieces = 2048;

// Stretched data stop here: noise resets the dictionary once (after 39 KB), widens the next
// one to 14 bits and makes more than the writer's 64 KB chunk of stream (from 0xF8 on).
constexpr size_t kMaxBytes = 48 * 1024;

// Byte 0 below 64 keeps the seed as it is; above, 16 * (octave + 4) + step stretches it to
// 16 + step bytes doubled `octave` times: 0xD1 and above reach 14-bit codes in noise, 0xF4
// and above its reset. Long runs are asked for, not the rule: they cost a hundred short ones.
size_t stretched_size(size_t seed_size, uint8_t code) {
  if (code < 64 || seed_size == 0) return seed_size;
  size_t size = size_t{16u + (code & 15u)} << ((code >> 4) - 4);
  return std::min(std::max(size, seed_size), kMaxBytes);
}

const std::vector<uint8_t>& stretched(std::span<const uint8_t> seed, size_t size,
                                      uint8_t noise_bits) {
  static std::vector<uint8_t> data;
  data.assign(seed.begin(), seed.end());
  data.resize(size);
  uint8_t* bytes = data.data();
  uint32_t noise = 0x9E3779B9u;
  for (size_t at = seed.size(); at < size; ++at) {
    noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
    bytes[at] = static_cast<uint8_t>(bytes[at - seed.size()] ^ (noise & noise_bits));
  }
  return data;
}

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "lzw round trip: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  static qx_fuzz::LzwCompressor compressor;
  static qx_fuzz::LzwExpander expander;
  static qx_test::ReferenceLzw reference;
  if (size < 3) return 0;
  const std::span<const uint8_t> seed(raw + 3, size - 3);
  const std::vector<uint8_t>& data = stretched(seed, stretched_size(seed.size(), raw[0]), raw[1]);
  const size_t piece =
      std::max(1 + size_t{raw[2]} * raw[2], (data.size() + kMostPieces - 1) / kMostPieces);

  const std::vector<uint8_t>& stream = compressor.compress(data, piece);
  qx_fuzz::observe_bytes(stream);
  require(stream == reference.compress(data), "differs from the reference coder");

  const image::LzwExpanded& back = expander.expand(stream, data.size());
  require(back.ok(), "the expander refuses the stream");
  require(back.bytes == data, "expands to other data");
  return 0;
}
