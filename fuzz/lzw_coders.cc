// The fuzz targets' reused LZW coders.
#include "fuzz/lzw_coders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fuzz/observed.h"

namespace qx_fuzz {

// The members are built in declaration order: the sink fills stream_ and the encoder keeps to
// *writer_, so both must come before encoder_.
LzwCompressor::LzwCompressor()
    : writer_(std::make_unique<image::BitWriter>([this](std::span<const uint8_t> bytes) {
        stream_.insert(stream_.end(), bytes.begin(), bytes.end());
        return true;
      })),
      encoder_(image::LzwEncoder::create(*writer_)) {
  if (!encoder_) std::abort();
}

const std::vector<uint8_t>& LzwCompressor::compress(std::span<const uint8_t> data, size_t chunk) {
  stream_.clear();
  encoder_->restart();
  // A chunk of 0 would leave `at` where it is and loop without end, so it counts as 1.
  chunk = std::max<size_t>(chunk, 1);
  for (size_t at = 0; at < data.size(); at += chunk)
    encoder_->write(data.subspan(at, std::min(chunk, data.size() - at)));
  encoder_->finish();
  writer_->close();
  return stream_;
}

LzwExpander::LzwExpander()
    : decoder_(image::LzwDecoder::create([this](std::span<const uint8_t> piece) {
        result_.bytes.insert(result_.bytes.end(), piece.begin(), piece.end());
        return true;
      })) {
  if (!decoder_) std::abort();
}

const image::LzwExpanded& LzwExpander::expand(std::span<const uint8_t> stream, uint64_t limit) {
  result_.bytes.clear();
  decoder_->set_limit(limit);
  decoder_->restart(0, false);
  if (!stream.empty()) decoder_->write(stream);
  // The sink has filled result_.bytes by now; error needs no clearing above, as each call
  // overwrites it here.
  result_.error = decoder_->finish();
  return result_;
}

// Eight bytes a step: a megabyte of output is folded in a fraction of its expansion's time.
void observe_bytes(std::span<const uint8_t> bytes) {
  // Starting from the count keeps zero bytes from folding to 0 whatever their number.
  uint64_t folded = bytes.size();
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    folded = (folded ^ word) * 0x9E3779B97F4A7C15ull;
    // Multiplying carries changes only upwards; the shift brings high bits back down.
    folded ^= folded >> 29;
  }
  // The tail goes bytewise: of 20 bytes, two words take 16 and this loop 4.
  for (; at < bytes.size(); ++at) folded = (folded ^ bytes[at]) * 0x100000001B3ull;
  observe(bytes.size());
  observe(folded);
}

void observe_expanded(const image::LzwExpanded& expanded) {
  observe_bytes(expanded.bytes);
  // An empty error text still adds its two values, both 0.
  observe_bytes({reinterpret_cast<const uint8_t*>(expanded.error.data()), expanded.error.size()});
}

}  // namespace qx_fuzz
