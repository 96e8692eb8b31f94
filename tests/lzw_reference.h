// A deliberately plain LZW compressor that follows the station's coding rules step by step:
// the 35023-entry dictionary in 137 blocks of 256 entries with its double-hash probe, and
// output one bit at a time into a mask and an accumulator. Slow; it is the yardstick that
// the fast coder must match byte for byte. One coder serves any number of inputs.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

// The sanitizers watch the station's code; the yardstick itself runs unchecked, since the
// fuzz build's checks on every one of its bits would cost more than all the rest.
#if defined(__clang__)
#define QX_REFERENCE_LZW_UNCHECKED __attribute__((no_sanitize("address", "undefined")))
#else
#define QX_REFERENCE_LZW_UNCHECKED
#endif

namespace qx_test {

class ReferenceLzw {
 public:
  ReferenceLzw() { AllocDictionary(); }

  // The stream of `input`, valid until the next call.
  QX_REFERENCE_LZW_UNCHECKED const std::vector<uint8_t>& compress(std::span<const uint8_t> input) {
    // Room for the longest stream (a code of at most 15 bits per byte, and the control
    // codes), so that the loops below call nothing: the sanitizers leave this code alone,
    // and code they leave alone does not inline code they watch.
    out_.resize(2 * input.size() + 32);
    out_bytes_ = out_.data();
    out_size_ = 0;
    bit_mask_ = 0x80;
    byte_acc_ = 0;
    ResetDictionary();
    const uint8_t* in = input.data();
    const size_t size = input.size();
    size_t k = 0;
    int s = size == 0 ? 256 : in[k++];
    while (k < size) {
      int c = in[k++];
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
      if (next_free_ > 32767) {
        OutputBit(258, width_);
        ResetDictionary();
      } else if (next_free_ > bump_limit_) {
        OutputBit(257, width_);
        ++width_;
        bump_limit_ = static_cast<uint16_t>(2 * bump_limit_ + 1);
      }
    }
    OutputBit(static_cast<uint32_t>(s), width_);
    OutputBit(256, width_);
    if (bit_mask_ != 0x80) out_bytes_[out_size_++] = static_cast<uint8_t>(byte_acc_);
    out_.resize(out_size_);
    return out_;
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

  QX_REFERENCE_LZW_UNCHECKED Entry& entry(int i) {
    // Unsigned: a division by 256 is then a shift, with no rounding of negatives to fix up.
    const auto index = static_cast<unsigned>(i);
    return blocks_[index / kBlockEntries][index % kBlockEntries];
  }

  void AllocDictionary() {
    for (int b = 0; b < kBlocks; ++b) {
      storage_[b] = std::make_unique<Entry[]>(kBlockEntries);
      blocks_[b] = storage_[b].get();
    }
  }
  QX_REFERENCE_LZW_UNCHECKED void ResetDictionary() {
    // All bytes 0xFF: every entry_code -1, free (the other fields of a free entry are never
    // read). A loop over the entries took longer than coding a short input.
    for (Entry* block : blocks_) std::memset(block, 0xFF, kBlockEntries * sizeof(Entry));
    next_free_ = 259;
    width_ = 9;
    bump_limit_ = 511;
  }
  QX_REFERENCE_LZW_UNCHECKED int DictLookup(int p, int c) {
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
  QX_REFERENCE_LZW_UNCHECKED void OutputBit(uint32_t code, int count) {
    // In locals through the loop: a byte stored through out_bytes_ could be any member.
    uint8_t bit_mask = bit_mask_;
    int16_t byte_acc = byte_acc_;
    size_t out_size = out_size_;
    for (uint32_t m = uint32_t{1} << (count - 1); m != 0; m >>= 1) {
      // The mask goes in when the bit is set, without a branch: a code's bits are as good as
      // random to a branch predictor, and mispredicting half of them doubled the time.
      const int set = (code & m) != 0;
      byte_acc = static_cast<int16_t>(byte_acc | (bit_mask & -set));
      bit_mask = static_cast<uint8_t>(bit_mask >> 1);
      if (bit_mask == 0) {
        out_bytes_[out_size++] = static_cast<uint8_t>(byte_acc);
        byte_acc = 0;
        bit_mask = 0x80;
      }
    }
    bit_mask_ = bit_mask;
    byte_acc_ = byte_acc;
    out_size_ = out_size;
  }

  std::unique_ptr<Entry[]> storage_[kBlocks];
  Entry* blocks_[kBlocks];  // plain pointers: a look-up calls nothing
  uint16_t next_free_ = 259;
  int width_ = 9;
  uint16_t bump_limit_ = 511;
  uint8_t bit_mask_ = 0x80;
  int16_t byte_acc_ = 0;
  std::vector<uint8_t> out_;
  uint8_t* out_bytes_ = nullptr;  // out_'s bytes, out_size_ of them written
  size_t out_size_ = 0;
};

inline std::vector<uint8_t> reference_lzw_compress(std::span<const uint8_t> input) {
  return ReferenceLzw().compress(input);
}

}  // namespace qx_test
