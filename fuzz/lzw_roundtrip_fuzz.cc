// Fuzz target: the LZW compressor on arbitrary data. Its stream must equal the plain
// reference coder's byte for byte, must not depend on how the data are handed to the
// encoder, and must expand to the data again, within an output limit of their very size.
// The first byte stretches the rest (repeated, each round XORed with its number) to reach
// the code widths and dictionary resets of long images; the second sets the chunk size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "image/lzw_codec.h"
#include "tests/lzw_reference.h"

namespace {

constexpr size_t kRoundBytes = 16;  // a stretch round adds at least this many bytes

std::vector<uint8_t> stretched(std::span<const uint8_t> seed, int rounds) {
  std::vector<uint8_t> data(seed.begin(), seed.end());
  if (seed.empty()) return data;
  for (int r = 1; r < rounds; ++r)
    for (size_t i = 0; i < std::max(seed.size(), kRoundBytes); ++i)
      data.push_back(static_cast<uint8_t>(seed[i % seed.size()] ^ r ^ (i >> 4)));
  return data;
}

std::vector<uint8_t> compressed_in_chunks(std::span<const uint8_t> data, size_t chunk) {
  std::vector<uint8_t> stream;
  image::BitWriter writer([&](std::span<const uint8_t> bytes) {
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    return true;
  });
  auto encoder = image::LzwEncoder::create(writer);
  if (!encoder) std::abort();
  for (size_t at = 0; at < data.size(); at += chunk)
    encoder->write(data.subspan(at, std::min(chunk, data.size() - at)));
  encoder->finish();
  if (!writer.close()) std::abort();
  return stream;
}

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "lzw round trip: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  if (size < 2) return 0;
  const std::vector<uint8_t> data = stretched({raw + 2, size - 2}, 1 + raw[0] * 8);
  const size_t chunk = 1 + size_t{raw[1]} * raw[1];

  const std::vector<uint8_t> stream = image::lzw_compress(data);
  require(!stream.empty(), "no stream");
  require(stream == qx_test::reference_lzw_compress(data), "differs from the reference coder");
  require(stream == compressed_in_chunks(data, chunk), "depends on the chunks");

  const image::LzwExpanded back = image::lzw_expand(stream, data.size());
  require(back.ok(), "the expander refuses the stream");
  require(back.bytes == data, "expands to other data");
  return 0;
}
