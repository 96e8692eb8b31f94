// LZW coder: bit packing, the hashed compressor and the checking expander.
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

// ---- Expansion ----

namespace {

// Every string of the current dictionary occurs in the output already: string 259 + j is
// the output of data code j (counted from 0 after the start or a reset) followed by the
// first byte after it. Expanding a code is then
// one copy from earlier output, with no prefix chains to walk. Places are counted in one
// space: 0-255 are the bytes of a table of all byte values (so single bytes take the same
// path as strings), output byte k is at kOutputBase + k.
struct StringPlace {
  uint32_t start;
  uint32_t length;
};
constexpr uint32_t kOutputBase = 256;

// Slack behind the output (and the byte table) so that short strings move in one 16-byte copy.
constexpr size_t kCopySlack = 16;

constexpr auto kByteValues = [] {
  std::array<uint8_t, kOutputBase + kCopySlack> table{};
  for (uint32_t b = 0; b < kOutputBase; ++b) table[b] = static_cast<uint8_t>(b);
  return table;
}();

class Expander {
 public:
  Expander(std::span<const uint8_t> stream, size_t limit, std::vector<uint8_t>& out)
      : in_(stream),
        limit_(std::min<size_t>(limit, UINT32_MAX - kOutputBase - kCopySlack)),
        out_(out) {
    for (uint32_t b = 0; b < kOutputBase; ++b) strings_[b] = {b, 1};
  }

  // Empty on success, else what went wrong; the output is cut to what was expanded.
  std::string run();

 private:
  // Makes room for `length` more bytes after `pos`; false past the limit.
  bool grow(size_t pos, size_t length);
  std::string fault(const char* what, uint32_t code, uint64_t bit) const;

  std::span<const uint8_t> in_;
  size_t limit_;
  std::vector<uint8_t>& out_;
  StringPlace strings_[kLastString + 1];  // 0-255 the single bytes, 258 unused
};

bool Expander::grow(size_t pos, size_t length) {
  if (pos + length > limit_) return false;
  size_t need = pos + length + kCopySlack;
  out_.resize(std::max(need, std::min(2 * out_.size(), limit_ + kCopySlack)));
  return true;
}

std::string Expander::fault(const char* what, uint32_t code, uint64_t bit) const {
  char text[160];
  std::snprintf(text, sizeof text, "damaged LZW data: %s (code %u at byte %llu)", what, code,
                static_cast<unsigned long long>(bit >> 3));
  return text;
}

// Copies a string to output position `pos`. A code naming the string it completes copies
// that string's beginning while writing it: the copy overlaps its own output.
inline void copy_string(uint8_t* out, size_t pos, StringPlace place) {
  const uint8_t* src = place.start < kOutputBase ? kByteValues.data() + place.start
                                                 : out + (place.start - kOutputBase);
  uint8_t* dst = out + pos;
  if (pos + kOutputBase - place.start < place.length) {
    for (size_t i = 0; i < place.length; ++i) dst[i] = src[i];
  } else if (place.length <= kCopySlack) {
    uint8_t move[kCopySlack];
    std::memcpy(move, src, kCopySlack);
    std::memcpy(dst, move, kCopySlack);
  } else {
    std::memcpy(dst, src, place.length);
  }
}

std::string Expander::run() {
  const uint8_t* in = in_.data();
  const size_t in_size = in_.size();
  out_.resize(std::min(std::max<size_t>(2 * in_size, 4096), limit_) + kCopySlack);
  uint8_t* out = out_.data();
  size_t room = out_.size() - kCopySlack;  // output bytes that fit before growing
  size_t pos = 0;
  uint64_t bit = 0;
  int width = kFirstWidth;
  // The first data code after the start or a reset defines nothing: it fills the unused
  // entry 258 instead, so that every data code can be handled alike.
  uint32_t next_string = kCodeReset;
  StringPlace previous{0, 0};
  std::string error;
  for (;;) {
    const uint64_t code_bit = bit;
    size_t byte = bit >> 3;
    uint64_t word = 0;
    if (byte + 8 <= in_size) [[likely]] {
      std::memcpy(&word, in + byte, 8);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    } else {
      if (bit + width > uint64_t{in_size} * 8) {
        error = fault("the data end before the end code", 0, code_bit);
        break;
      }
      for (size_t i = 0; i < 8; ++i) word = (word << 8) | (byte + i < in_size ? in[byte + i] : 0u);
    }
    auto code = static_cast<uint32_t>((word << (bit & 7)) >> (64 - width));
    bit += width;

    if (code - kCodeEnd <= kCodeReset - kCodeEnd) [[unlikely]] {
      if (code == kCodeEnd) break;
      if (code == kCodeWiden) {
        if (width == kLastWidth) {
          error = fault("codes wider than 15 bits", code, code_bit);
          break;
        }
        ++width;
      } else {
        width = kFirstWidth;
        next_string = kCodeReset;
      }
      continue;
    }
    if (next_string > kLastString) {
      error = fault("dictionary full without a reset", code, code_bit);
      break;
    }
    strings_[next_string++] = {previous.start, previous.length + 1};
    if (code >= next_string) {
      error = fault("no such string yet", code, code_bit);
      break;
    }
    StringPlace place = strings_[code];
    if (pos + place.length > room) {
      if (!grow(pos, place.length)) {
        error = fault("more output than the limit allows", code, code_bit);
        break;
      }
      out = out_.data();
      room = out_.size() - kCopySlack;
    }
    copy_string(out, pos, place);
    previous = {static_cast<uint32_t>(kOutputBase + pos), place.length};
    pos += place.length;
  }
  out_.resize(pos);
  return error;
}

}  // namespace

LzwExpanded lzw_expand(std::span<const uint8_t> stream, size_t limit) {
  LzwExpanded result;
  auto expander = std::make_unique<Expander>(stream, limit, result.bytes);
  result.error = expander->run();
  return result;
}

}  // namespace image
