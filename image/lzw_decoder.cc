// LZW expansion: the checking decoder over a window of recent output, and whole-buffer
// expansion on top of it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "image/lzw_codec.h"

namespace image {

namespace {

// Every string of the current dictionary occurs in the output already: string 259 + j is
// the output of data code j (counted from 0 after the start or a reset) followed by the
// first byte after it. Expanding a code is then one copy from earlier output, with no
// prefix chains to walk, as long as that output is still in the window. Places are counted
// in one space: 0-255 are the bytes of a table of all byte values (so single bytes take the
// same path as strings), output byte k of the current dictionary is at kOutputBase + k. A
// dictionary's output is at most about 1 GB (32510 codes of at most 32510 bytes), so 32
// bits hold every place.
struct StringPlace {
  uint32_t start;
  uint32_t length;
};
constexpr uint32_t kOutputBase = 256;

// A string is at most one byte longer than the longest string before it in its dictionary;
// the window holds the longest, so the output of the code before is always in it.
constexpr size_t kLongestString = kLastString - kFirstString + 2;
static_assert(LzwDecoder::kWindow >= kLongestString);

// Slack behind the output (and the byte table) so that short strings move in one 16-byte copy.
constexpr size_t kCopySlack = 16;

// A code is read as the 8 bytes from its first one (15 bits at most, from any bit).
constexpr size_t kCodeBytes = 8;
constexpr size_t kInputBuffer = 64 * 1024;

constexpr auto kByteValues = [] {
  std::array<uint8_t, kOutputBase + kCopySlack> table{};
  for (uint32_t b = 0; b < kOutputBase; ++b) table[b] = static_cast<uint8_t>(b);
  return table;
}();

// Copies a string from `src` to `dst`. A code naming the string it completes copies that
// string's beginning while writing it: the copy overlaps its own output.
inline void copy_string(uint8_t* dst, const uint8_t* src, size_t distance, size_t length) {
  if (distance < length) {
    for (size_t i = 0; i < length; ++i) dst[i] = src[i];
  } else if (length <= kCopySlack) {
    uint8_t move[kCopySlack];
    std::memcpy(move, src, kCopySlack);
    std::memcpy(dst, move, kCopySlack);
  } else {
    std::memcpy(dst, src, length);
  }
}

std::string fault(const char* what, uint32_t code, uint64_t bit) {
  char text[160];
  std::snprintf(text, sizeof text, "damaged LZW data: %s (code %u at byte %llu)", what, code,
                static_cast<unsigned long long>(bit >> 3));
  return text;
}

}  // namespace

struct LzwDecoder::State {
  StringPlace strings[kLastString + 1];  // 0-255 the single bytes, 258 the first code's
  // A string whose output has left the window is rebuilt backwards: its last byte, then
  // the string it extends, down to a single byte.
  uint16_t prefix[kLastString + 1];
  uint8_t last[kLastString + 1];

  // All below is set by restart().
  uint8_t in[kInputBuffer];
  size_t in_size;          // bytes buffered in `in`
  uint64_t bit;            // the next code's first bit in `in`
  uint64_t dropped_bytes;  // stream bytes before in[0], for the messages

  uint8_t out[2 * kWindow + kCopySlack];
  size_t pos;     // output written to `out`
  size_t handed;  // out[0, handed) has gone to the sink
  uint64_t base;  // output bytes before out[0]
  // out index of a string's place: place + delta (valid when not negative)
  int64_t delta;

  int width;
  // The first data code after the start or a reset defines nothing: it fills the unused
  // entry 258 instead, so that every data code can be handled alike.
  uint32_t next_string;
  StringPlace previous;
  uint32_t previous_code;
  bool one_dictionary;  // stop at the first reset
  bool ended;           // at the end code, or at that reset
  bool at_reset;
  uint64_t stop_bit;  // in the stream: the first bit of the code that stopped it
  std::string error;
};

std::unique_ptr<LzwDecoder> LzwDecoder::create(ByteSink sink, uint64_t limit) {
  std::unique_ptr<State> state(new (std::nothrow) State);
  if (!state) return nullptr;
  return std::unique_ptr<LzwDecoder>(new (std::nothrow)
                                         LzwDecoder(std::move(sink), limit, std::move(state)));
}

LzwDecoder::LzwDecoder(ByteSink sink, uint64_t limit, std::unique_ptr<State> state)
    : sink_(std::move(sink)), limit_(limit), s_(std::move(state)) {
  for (uint32_t b = 0; b < kOutputBase; ++b) s_->strings[b] = {b, 1};
  restart(0, false);
}

LzwDecoder::~LzwDecoder() = default;

void LzwDecoder::restart(uint64_t first_bit, bool one_dictionary) {
  State& s = *s_;
  s.in_size = 0;
  s.bit = first_bit & 7;
  s.dropped_bytes = first_bit >> 3;
  s.pos = s.handed = 0;
  s.base = 0;
  s.delta = -int64_t{kOutputBase};
  s.width = kFirstWidth;
  s.next_string = kCodeReset;
  s.previous = {0, 0};
  s.previous_code = 0;
  s.one_dictionary = one_dictionary;
  s.ended = s.at_reset = false;
  s.stop_bit = 0;
  s.error.clear();
  handed_ = 0;
  sink_ok_ = true;
}

bool LzwDecoder::stopped_at_reset() const { return s_->at_reset; }
uint64_t LzwDecoder::stop_bit() const { return s_->stop_bit; }
uint64_t LzwDecoder::next_bit() const { return s_->dropped_bytes * 8 + s_->bit; }

bool LzwDecoder::hand_over() {
  State& s = *s_;
  if (s.pos > s.handed && sink_ok_) {
    sink_ok_ = sink_(std::span<const uint8_t>(s.out + s.handed, s.pos - s.handed));
    if (sink_ok_) handed_ += s.pos - s.handed;
  }
  s.handed = s.pos;
  return sink_ok_;
}

void LzwDecoder::slide() {
  State& s = *s_;
  if (!hand_over()) return;
  size_t shift = s.pos - kWindow;
  std::memmove(s.out, s.out + shift, kWindow);
  s.base += shift;
  s.delta -= static_cast<int64_t>(shift);
  s.pos = s.handed = kWindow;
}

void LzwDecoder::decode(bool last) {
  State& s = *s_;
  const uint8_t* in = s.in;
  const size_t in_size = s.in_size;
  uint8_t* out = s.out;
  // The state lives in locals through the loop, so that it stays in registers.
  uint64_t bit = s.bit;
  size_t pos = s.pos;
  int64_t delta = s.delta;
  int width = s.width;
  uint32_t next_string = s.next_string;
  StringPlace previous = s.previous;
  uint32_t previous_code = s.previous_code;
  auto room_now = [&] {  // output that fits before the window slides or the limit is hit
    uint64_t allowed = limit_ - std::min(limit_, s.base);
    return static_cast<size_t>(std::min<uint64_t>(2 * kWindow, allowed));
  };
  size_t room = room_now();
  std::string error;
  auto damaged = [&](const char* what, uint32_t code, uint64_t at) {
    s.stop_bit = s.dropped_bytes * 8 + at;
    error = fault(what, code, s.stop_bit);
  };
  for (;;) {
    const uint64_t code_bit = bit;
    size_t byte = bit >> 3;
    uint64_t word = 0;
    if (byte + kCodeBytes <= in_size) [[likely]] {
      std::memcpy(&word, in + byte, 8);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    } else {
      if (!last) break;  // the rest of this code comes with the next piece
      if (bit + width > uint64_t{in_size} * 8) {
        damaged("the data end before the end code", 0, code_bit);
        break;
      }
      for (size_t i = 0; i < 8; ++i) word = (word << 8) | (byte + i < in_size ? in[byte + i] : 0u);
    }
    auto code = static_cast<uint32_t>((word << (bit & 7)) >> (64 - width));
    bit += width;

    if (code - kCodeEnd <= kCodeReset - kCodeEnd) [[unlikely]] {
      if (code == kCodeEnd || (code == kCodeReset && s.one_dictionary)) {
        s.ended = true;
        s.at_reset = code == kCodeReset;
        s.stop_bit = s.dropped_bytes * 8 + code_bit;
        break;
      }
      if (code == kCodeWiden) {
        if (width == kLastWidth) {
          damaged("codes wider than 15 bits", code, code_bit);
          break;
        }
        ++width;
      } else {
        width = kFirstWidth;
        next_string = kCodeReset;
        delta = static_cast<int64_t>(pos) - kOutputBase;  // the new dictionary starts here
      }
      continue;
    }
    if (next_string > kLastString) {
      damaged("dictionary full without a reset", code, code_bit);
      break;
    }
    s.strings[next_string] = {previous.start, previous.length + 1};
    s.prefix[next_string] = static_cast<uint16_t>(previous_code);
    ++next_string;
    if (code >= next_string) {
      damaged("no such string yet", code, code_bit);
      break;
    }
    StringPlace place = s.strings[code];
    if (pos + place.length > room) [[unlikely]] {
      if (s.base + pos + place.length > limit_) {
        damaged("more output than the limit allows", code, code_bit);
        break;
      }
      s.pos = pos, s.delta = delta;
      slide();
      if (!sink_ok_) {
        error = "the expanded data could not be written";
        break;
      }
      pos = s.pos, delta = s.delta;
      room = room_now();
    }
    const int64_t from = static_cast<int64_t>(place.start) + delta;
    if (place.start >= kOutputBase && from < 0) [[unlikely]] {
      // Its output has left the window: rebuilt from the dictionary, last byte first.
      uint8_t* p = out + pos + place.length;
      uint32_t c = code;
      while (c >= kFirstString) {
        *--p = s.last[c];
        c = s.prefix[c];
      }
      *--p = static_cast<uint8_t>(c);
    } else {
      const uint8_t* src =
          place.start < kOutputBase ? kByteValues.data() + place.start : out + from;
      copy_string(out + pos, src, static_cast<size_t>(static_cast<int64_t>(pos) - from),
                  place.length);
    }
    s.last[next_string - 1] = out[pos];  // the string just completed ends with this byte
    previous = {static_cast<uint32_t>(static_cast<int64_t>(pos) - delta), place.length};
    previous_code = code;
    pos += place.length;
  }
  s.bit = bit;
  s.pos = pos;
  s.delta = delta;
  s.width = width;
  s.next_string = next_string;
  s.previous = previous;
  s.previous_code = previous_code;
  if (!error.empty()) s.error = std::move(error);
}

bool LzwDecoder::write(std::span<const uint8_t> piece) {
  State& s = *s_;
  while (!s.ended && s.error.empty()) {
    size_t take = std::min(piece.size(), kInputBuffer - s.in_size);
    if (take == 0) return true;
    std::memcpy(s.in + s.in_size, piece.data(), take);
    s.in_size += take;
    piece = piece.subspan(take);
    decode(false);
    // Only the bytes of the code that is not yet whole stay.
    size_t done = s.bit >> 3;
    std::memmove(s.in, s.in + done, s.in_size - done);
    s.in_size -= done;
    s.bit -= uint64_t{done} * 8;
    s.dropped_bytes += done;
  }
  return false;
}

std::string LzwDecoder::finish() {
  State& s = *s_;
  if (!s.ended && s.error.empty()) decode(true);
  if (!hand_over() && s.error.empty()) s.error = "the expanded data could not be written";
  return s.error;
}

LzwExpanded lzw_expand_pieces(const std::function<std::span<const uint8_t>()>& next_piece,
                              size_t limit) {
  LzwExpanded result;
  auto decoder = LzwDecoder::create(
      [&result](std::span<const uint8_t> piece) {
        result.bytes.insert(result.bytes.end(), piece.begin(), piece.end());
        return true;
      },
      limit);
  if (!decoder) {
    result.error = "no memory to expand the LZW data";
    return result;
  }
  for (std::span<const uint8_t> piece; !(piece = next_piece()).empty();)
    if (!decoder->write(piece)) break;
  result.error = decoder->finish();
  return result;
}

LzwExpanded lzw_expand(std::span<const uint8_t> stream, size_t limit) {
  bool given = false;
  return lzw_expand_pieces(
      [&]() { return std::exchange(given, true) ? std::span<const uint8_t>() : stream; }, limit);
}

}  // namespace image
