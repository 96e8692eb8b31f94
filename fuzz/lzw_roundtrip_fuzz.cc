// Fuzz target: the LZW compressor on arbitrary data. Its stream must equal the plain
// reference coder's byte for byte, must not depend on how the data are handed to the
// encoder, and must expand to the data again, within an output limit of their very size.
// The first two bytes stretch the rest to reach the code widths and dictionary resets of long
// images: it is repeated (byte 0 sets how often), each copy with the bits of byte 1 taken
// from a pseudo-random sequence (0: plain repeats, long strings; 0xFF: noise, which fills
// the dictionary fast). The third byte sets the chunk size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "image/lzw_codec.h"
#include "tests/lzw_reference.h"

namespace {

// Stretched data stop here: noise fills and resets the dictionary about three times.
constexpr size_t kMaxBytes = 128 * 1024;

std::vector<uint8_t> stretched(std::span<const uint8_t> seed, int copies, uint8_t noise_bits) {
  std::vector<uint8_t> data(seed.begin(), seed.end());
  uint32_t noise = 0x9E3779B9u;
  for (int c = 1; c < copies && !seed.empty() && data.size() < kMaxBytes; ++c) {
    for (uint8_t byte : seed) {
      noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
      data.push_back(static_cast<uint8_t>(byte ^ (noise & noise_bits)));
    }
  }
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
  if (size < 3) return 0;
  const std::vector<uint8_t> data = stretched({raw + 3, size - 3}, 1 + raw[0] * 64, raw[1]);
  const size_t chunk = 1 + size_t{raw[2]} * raw[2];

  const std::vector<uint8_t> stream = image::lzw_compress(data);
  require(!stream.empty(), "no stream");
  require(stream == qx_test::reference_lzw_compress(data), "differs from the reference coder");
  require(stream == compressed_in_chunks(data, chunk), "depends on the chunks");

  const image::LzwExpanded back = image::lzw_expand(stream, data.size());
  require(back.ok(), "the expander refuses the stream");
  require(back.bytes == data, "expands to other data");
  return 0;
}
