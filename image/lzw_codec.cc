// LZW coder: bit packing and the hashed compressor (the expander is in lzw_decoder.cc).
#include "image/lzw_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

namespace image {

// ---- BitWriter ----

BitWriter::BitWriter(ByteSink sink) : sink_(std::move(sink)) { packer_.buffer = buffer_; }

void BitWriter::flush() {
  if (packer_.pos == 0) return;
  if (ok_) {
    ok_ = sink_(std::span<const uint8_t>(buffer_, packer_.pos));
    if (ok_) bytes_out_ += packer_.pos;
  }
  packer_.pos = 0;
}

bool BitWriter::close() {
  Packer& p = packer_;
  while (p.bits >= 8) {
    p.bits -= 8;
    p.buffer[p.pos++] = static_cast<uint8_t>(p.acc >> p.bits);
  }
  if (p.bits > 0) p.buffer[p.pos++] = static_cast<uint8_t>(p.acc << (8 - p.bits));
  p.bits = 0;
  p.acc = 0;
  flush();
  return ok_;
}

// ---- LzwEncoder ----

// Strings of two bytes sit in a direct table by their two bytes (image data touch a small
// corner of it, which stays in the fastest cache); longer ones in an open-addressing hash
// with linear probing over 2^18 slots that hold the string's code (0: free) and are checked
// against the string's key. At most an eighth of the slots fill (32509 strings), so a
// look-up rarely goes past its first slot.
struct LzwEncoder::Dictionary {
  static constexpr int kIndexBits = 18;
  static constexpr uint32_t kMask = (1u << kIndexBits) - 1;
  static_assert((kLastString - kFirstString + 1) * 8 <= kMask + 1);

  static uint32_t slot_of(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kIndexBits); }

  uint16_t pair[256 * 256];          // code of the string (first byte, second byte)
  uint16_t slot[kMask + 1];          // codes of the longer strings
  uint32_t key_of[kLastString + 1];  // prefix code << 8 | last byte of a longer string
};

std::unique_ptr<LzwEncoder> LzwEncoder::create(BitWriter& out, std::function<void()> on_widen) {
  std::unique_ptr<Dictionary> dict(new (std::nothrow) Dictionary);
  if (!dict) return nullptr;
  return std::unique_ptr<LzwEncoder>(new (std::nothrow)
                                         LzwEncoder(out, std::move(on_widen), std::move(dict)));
}

LzwEncoder::LzwEncoder(BitWriter& out, std::function<void()> on_widen,
                       std::unique_ptr<Dictionary> dict)
    : out_(out), on_widen_(std::move(on_widen)), dict_(std::move(dict)) {
  reset();
}

LzwEncoder::~LzwEncoder() = default;

void LzwEncoder::reset() {
  std::memset(dict_->pair, 0, sizeof dict_->pair);
  std::memset(dict_->slot, 0, sizeof dict_->slot);
  next_free_ = kFirstString;
  width_ = kFirstWidth;
  bump_limit_ = (1u << kFirstWidth) - 1;
}

void LzwEncoder::write(std::span<const uint8_t> input) {
  if (input.empty()) return;
  const uint8_t* in = input.data();
  const uint8_t* end = in + input.size();
  if (string_ == kCodeEnd) string_ = *in++;
  Dictionary& d = *dict_;
  // The state lives in locals through the loop, the packer's too: the compiler could not
  // keep members in registers across the byte stores.
  uint32_t s = string_, next_free = next_free_, bump_limit = bump_limit_;
  int width = width_;
  BitWriter::Packer packer = out_.packer_;
  auto emit = [&](uint32_t code) {
    packer.put(code, width);
    if (packer.full()) {
      out_.packer_ = packer;
      out_.flush();
      packer = out_.packer_;
    }
  };
  while (in != end) {
    uint32_t c = *in++;
    uint32_t key = (s << 8) | c;
    if (s < kCodeEnd) {
      uint16_t& pair = d.pair[key];
      if (pair != 0) {
        s = pair;
        continue;
      }
      pair = static_cast<uint16_t>(next_free++);
    } else {
      // Should this string end here, the next one starts with c, and its first long lookup
      // will very likely be (pair code of c and the byte after, the byte after that): fetch
      // that slot now so the two lookups overlap instead of waiting on each other.
      if (end - in >= 2) {
        uint32_t ahead = (uint32_t{d.pair[(c << 8) | in[0]]} << 8) | in[1];
        __builtin_prefetch(&d.slot[Dictionary::slot_of(ahead)]);
      }
      uint32_t i = Dictionary::slot_of(key);
      uint32_t t;
      while ((t = d.slot[i]) != 0 && d.key_of[t] != key) i = (i + 1) & Dictionary::kMask;
      if (t != 0) {
        s = t;
        continue;
      }
      d.slot[i] = static_cast<uint16_t>(next_free);
      d.key_of[next_free++] = key;
    }
    emit(s);
    s = c;
    if (next_free > kLastString) {
      emit(kCodeReset);
      reset();
      next_free = next_free_;
      bump_limit = bump_limit_;
      width = width_;
    } else if (next_free > bump_limit) {
      emit(kCodeWiden);
      ++width;
      bump_limit = 2 * bump_limit + 1;
      if (on_widen_) on_widen_();
    }
  }
  out_.packer_ = packer;
  string_ = s;
  next_free_ = next_free;
  bump_limit_ = bump_limit;
  width_ = width;
}

void LzwEncoder::finish() {
  out_.put(string_, width_);
  out_.put(kCodeEnd, width_);
}

void LzwEncoder::restart() {
  reset();
  string_ = kCodeEnd;
}

std::vector<uint8_t> lzw_compress(std::span<const uint8_t> input) {
  std::vector<uint8_t> result;
  result.reserve(input.size());  // image data shrink; anything else grows the vector once
  auto bits = std::make_unique<BitWriter>([&result](std::span<const uint8_t> piece) {
    result.insert(result.end(), piece.begin(), piece.end());
    return true;
  });
  auto encoder = LzwEncoder::create(*bits);
  if (!encoder) return {};
  encoder->write(input);
  encoder->finish();
  bits->close();
  return result;
}

}  // namespace image
