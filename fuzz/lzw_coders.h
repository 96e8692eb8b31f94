// The LZW coder's two directions as the fuzz targets run them: each made once and restarted
// for every input, since a fresh dictionary of either direction (near a megabyte of new
// pages, poisoned and unpoisoned by AddressSanitizer) costs more than coding a small input.
// A restarted coder gives what a new one gives, so every input still stands alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "image/lzw_codec.h"

namespace qx_fuzz {

class LzwCompressor {
 public:
  LzwCompressor();
  // The stream of `data`, handed to the encoder in pieces of `chunk` bytes (the last may be
  // shorter); valid until the next call.
  const std::vector<uint8_t>& compress(std::span<const uint8_t> data, size_t chunk);

 private:
  std::vector<uint8_t> stream_;
  std::unique_ptr<image::BitWriter> writer_;
  std::unique_ptr<image::LzwEncoder> encoder_;
};

class LzwExpander {
 public:
  LzwExpander();
  // What image::lzw_expand(stream, limit) gives; valid until the next call.
  const image::LzwExpanded& expand(std::span<const uint8_t> stream, uint64_t limit);

 private:
  image::LzwExpanded result_;
  std::unique_ptr<image::LzwDecoder> decoder_;
};

// Fold into the run's observed digest (for the replays) bytes (their count and content) and
// an expansion's bytes and verdict.
void observe_bytes(std::span<const uint8_t> bytes);
void observe_expanded(const image::LzwExpanded& expanded);

}  // namespace qx_fuzz
