// A deliberately plain LZW compressor that follows the station's coding rules step by step:
// the 35023-entry dictionary in 137 blocks of 256 entries with its double-hash probe, and
// output one bit at a time into a mask and an accumulator. Slow; it is the yardstick that
// the fast coder must match byte for byte.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qx_test {

class ReferenceLzw {
 public:
  // `s` is the code of the longest known string so far. For "AAA", the first pair becomes entry
  // 259 and 65 goes out; the second pair is found, so 259 and the end code 256 follow. Empty input
  // gives 256 twice. Call it once per object: the bit state is not reset.
  std::vector<uint8_t> compress(std::span<const uint8_t> input) {
    AllocDictionary();
    ResetDictionary();
    size_t k = 0;
    int s = input.empty() ? 256 : input[k++];
    while (k < input.size()) {
      int c = input[k++];
      int i = DictLookup(s, c);
      Entry& e = entry(i);
      if (e.entry_code != -1) {
        s = e.entry_code;
        continue;
      }
      e.entry_code = static_cast<int16_t>(next_free_);
      e.prefix = static_cast<int16_t>(s);
      e.last_byte = static_cast<uint8_t>(c);
      ++next_free_;
      OutputBit(static_cast<uint32_t>(s), width_);
      s = c;
      // Codes must fit int16_t. This test comes before the width test, so the width never passes
      // 15 bits.
      if (next_free_ > 32767) {
        OutputBit(258, width_);
        ResetDictionary();
      } else if (next_free_ > bump_limit_) {
        // The signal still goes out in the old width: once next_free_ is 512, 257 takes 9 bits and
        // the next code 10.
        OutputBit(257, width_);
        ++width_;
        bump_limit_ = static_cast<uint16_t>(2 * bump_limit_ + 1);
      }
    }
    OutputBit(static_cast<uint32_t>(s), width_);
    OutputBit(256, width_);
    if (bit_mask_ != 0x80) out_.push_back(static_cast<uint8_t>(byte_acc_));
    return std::move(out_);
  }

 private:
  // At most 32509 entries (codes 259 to 32767) are in use, so a probe can always end at a free
  // slot.
  static constexpr int kTableSize = 35023;
  static constexpr int kBlockEntries = 256;
  static constexpr int kBlocks = 137;
  struct Entry {
    int16_t entry_code;
    int16_t prefix;
    uint8_t last_byte;
    uint8_t pad;
  };
  static_assert(sizeof(Entry) == 6);

  Entry& entry(int i) { return blocks_[i / kBlockEntries][i % kBlockEntries]; }

  void AllocDictionary() {
    for (auto& block : blocks_) block = std::make_unique<Entry[]>(kBlockEntries);
  }
  void ResetDictionary() {
    for (int i = 0; i < kTableSize; ++i) entry(i).entry_code = -1;
    next_free_ = 259;
    width_ = 9;
    bump_limit_ = 511;
  }
  // Returns the matching entry or the free slot where it belongs. For p = 65, c = 66 the probe
  // starts at 8513 with step 26510, then wraps to 17026.
  int DictLookup(int p, int c) {
    int i = static_cast<uint16_t>((c * 128) ^ p);
    int step = i == 0 ? 1 : kTableSize - i;
    for (;;) {
      const Entry& e = entry(i);
      if (e.entry_code == -1) return i;
      if (e.prefix == p && e.last_byte == c) return i;
      if (step > i) i += kTableSize;
      i -= step;
    }
  }
  // Highest bit first: 65 in 9 bits fills one byte with 0x20 and leaves its last bit at the top of
  // the next.
  void OutputBit(uint32_t code, int count) {
    for (uint32_t m = uint32_t{1} << (count - 1); m != 0; m >>= 1) {
      if (code & m) byte_acc_ = static_cast<int16_t>(byte_acc_ | bit_mask_);
      bit_mask_ = static_cast<uint8_t>(bit_mask_ >> 1);
      if (bit_mask_ == 0) {
        out_.push_back(static_cast<uint8_t>(byte_acc_));
        byte_acc_ = 0;
        bit_mask_ = 0x80;
      }
    }
  }

  std::unique_ptr<Entry[]> blocks_[kBlocks];
  uint16_t next_free_ = 259;
  int width_ = 9;
  uint16_t bump_limit_ = 511;
  uint8_t bit_mask_ = 0x80;
  int16_t byte_acc_ = 0;
  std::vector<uint8_t> out_;
};

inline std::vector<uint8_t> reference_lzw_compress(std::span<const uint8_t> input) {
  return ReferenceLzw().compress(input);
}

}  // namespace qx_test
