// The station's LZW code stream and its coder in both directions, free of any file or
// console: both directions take their input in pieces and hand their output to a sink in
// chunks, so a caller streams a file of any size through fixed buffers. Expansion checks
// every code and never trusts the stream, so damaged data end in an error message, never
// a crash.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace image {

// The stream: codes of `width` bits (9 at the start, one more after each CODE_WIDEN, at
// most 15), packed highest bit first from bit 7 of the first byte down; the last byte is
// completed with zero bits. Codes 0-255 are single bytes, 259 upwards dictionary strings
// numbered in order of creation; the first data code after the start or a CODE_RESET
// defines nothing, every later one completes the next string as the previous code's string
// followed by the first byte of its own. Control codes go out in the width before them.
constexpr uint32_t kCodeEnd = 256;
constexpr uint32_t kCodeWiden = 257;
constexpr uint32_t kCodeReset = 258;
constexpr uint32_t kFirstString = 259;
constexpr uint32_t kLastString = 32767;  // created just before every CODE_RESET
constexpr int kFirstWidth = 9;
constexpr int kLastWidth = 15;

// The coder widens the codes as its dictionary grows and resets it once full, so every
// full dictionary takes the same codes in the same widths: its 32509 data codes, the
// CODE_WIDENs and the CODE_RESET. A stream's dictionaries therefore start at multiples of
// this many bits, which lets expansion work on several of them at once.
constexpr uint64_t full_dictionary_bits() {
  uint64_t bits = 0;
  uint32_t highest = (1u << kFirstWidth) - 1;
  int width = kFirstWidth;
  // Every data code after the first of a dictionary completes a string; the coder counts
  // the string before the code goes out, so the first code leaves kFirstString + 1 free.
  for (uint32_t next_free = kFirstString + 1;; ++next_free) {
    bits += width;
    if (next_free > kLastString) return bits + width;  // CODE_RESET
    if (next_free > highest) {                         // CODE_WIDEN
      bits += width++;
      highest = 2 * highest + 1;
    }
  }
}
constexpr uint64_t kDictionaryBits = full_dictionary_bits();

// Takes the next piece of a byte stream; false when it could not take it all.
using ByteSink = std::function<bool(std::span<const uint8_t>)>;

// Packs codes into bytes, highest bit first, and hands them to a sink in chunks.
class BitWriter {
 public:
  static constexpr size_t kChunk = 64 * 1024;
  explicit BitWriter(ByteSink sink);
  BitWriter(const BitWriter&) = delete;
  BitWriter& operator=(const BitWriter&) = delete;

  // Appends the low `width` bits (1 to 32) of `code`.
  void put(uint32_t code, int width) {
    packer_.put(code, width);
    if (packer_.full()) flush();
  }
  // Completes the last byte with zero bits and hands over all that is held. False when the
  // sink has refused anything, now or before; after a refusal further bytes are dropped.
  bool close();
  bool ok() const { return ok_; }
  // Bytes handed to the sink so far.
  uint64_t bytes_out() const { return bytes_out_; }

 private:
  friend class LzwEncoder;  // runs its inner loop on a copy of the packer, kept in registers

  struct Packer {
    uint8_t* buffer = nullptr;
    size_t pos = 0;
    uint64_t acc = 0;  // the low `bits` bits are pending output
    int bits = 0;

    void put(uint32_t code, int width) {
      acc = (acc << width) | (code & (0xFFFFFFFFu >> (32 - width)));
      bits += width;
      if (bits >= 32) {
        bits -= 32;
        auto word = static_cast<uint32_t>(acc >> bits);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
        std::memcpy(buffer + pos, &word, 4);
        pos += 4;
      }
    }
    bool full() const { return pos > kChunk - 4; }
  };

  void flush();

  ByteSink sink_;
  Packer packer_;
  uint8_t buffer_[kChunk];  // in the object: one allocation holds the whole writer
  bool ok_ = true;
  uint64_t bytes_out_ = 0;
};

// The compressor: bytes in, codes out through a BitWriter. The dictionary is a hash of
// (string, next byte) pairs; it creates the same strings in the same order as any
// dictionary following the coding rules, so the stream is fixed by the input alone.
class LzwEncoder {
 public:
  // nullptr when there is no memory for the dictionary. `on_widen` is called after every
  // CODE_WIDEN (progress marks); the writer must outlive the encoder.
  static std::unique_ptr<LzwEncoder> create(BitWriter& out, std::function<void()> on_widen = {});
  ~LzwEncoder();

  void write(std::span<const uint8_t> input);
  // Codes the last string and CODE_END (an empty input gives CODE_END twice); called once,
  // after the last write. The caller closes the writer.
  void finish();
  // Begins the next stream with a fresh dictionary, as a new encoder would, without
  // allocating one; after finish() and the writer's close().
  void restart();

 private:
  struct Dictionary;
  LzwEncoder(BitWriter& out, std::function<void()> on_widen, std::unique_ptr<Dictionary> dict);
  void reset();

  BitWriter& out_;
  std::function<void()> on_widen_;
  std::unique_ptr<Dictionary> dict_;
  uint32_t string_ = kCodeEnd;  // code of the string matched so far; kCodeEnd before any input
  uint32_t next_free_ = kFirstString;
  uint32_t bump_limit_ = 511;  // highest code the current width holds
  int width_ = kFirstWidth;
};

// Whole-buffer compression; empty (never a valid stream) when memory runs out.
std::vector<uint8_t> lzw_compress(std::span<const uint8_t> input);

// The expander: the stream goes in piece by piece and its bytes come out to a sink in
// chunks, with fixed memory whatever the stream holds (a window of recent output serves
// the copies; a string that starts before it is rebuilt from the dictionary). Every code
// is checked, so a damaged stream ends in an error, never a crash.
class LzwDecoder {
 public:
  static constexpr size_t kWindow = 256 * 1024;  // recent output kept for copies
  // Largest piece handed to the sink.
  static constexpr size_t kLargestPiece = 2 * kWindow;
  static constexpr uint64_t kNoLimit = UINT64_MAX;

  // nullptr when there is no memory for it. The stream fails once more than `limit` bytes
  // would come out.
  static std::unique_ptr<LzwDecoder> create(ByteSink sink, uint64_t limit = kNoLimit);
  ~LzwDecoder();
  LzwDecoder(const LzwDecoder&) = delete;
  LzwDecoder& operator=(const LzwDecoder&) = delete;

  // Starts again with a fresh dictionary at bit `first_bit` of the stream (counted from
  // its start, for the messages), whose pieces then begin at byte first_bit / 8. With
  // `one_dictionary` it stops after the first CODE_RESET as it stops at CODE_END (the
  // output and the limit count from here).
  void restart(uint64_t first_bit, bool one_dictionary);
  // Replaces the limit given to create(), for the stream that the next restart() begins.
  void set_limit(uint64_t limit) { limit_ = limit; }
  // Once stopped: whether at a CODE_RESET (with `one_dictionary`), the first bit of the
  // code it stopped at (the end code, the reset or the damaged code) and the bit after it.
  bool stopped_at_reset() const;
  uint64_t stop_bit() const;
  uint64_t next_bit() const;

  // Takes the next piece of the stream. False once nothing more is wanted: the end code
  // has come (what follows it is not read), the stream is damaged or the sink refused.
  bool write(std::span<const uint8_t> piece);
  // After the last piece: hands over the rest of the output and gives the verdict, empty
  // when the stream ended with CODE_END ("damaged LZW data: ..." otherwise).
  std::string finish();
  // False once the sink has refused a piece (finish then says so).
  bool sink_ok() const { return sink_ok_; }
  uint64_t bytes_out() const { return handed_; }

 private:
  struct State;
  LzwDecoder(ByteSink sink, uint64_t limit, std::unique_ptr<State> state);
  // Decodes the codes that lie wholly in the buffered input; `last`: the input ends there.
  void decode(bool last);
  bool hand_over();  // the output not yet handed to the sink
  void slide();      // hands over, then keeps only the window

  ByteSink sink_;
  uint64_t limit_;
  std::unique_ptr<State> s_;
  uint64_t handed_ = 0;
  bool sink_ok_ = true;
};

// Whole-buffer expansion stops with an error past this many output bytes (damaged data
// can ask for far more output than any image holds).
constexpr size_t kDefaultExpandLimit = 256u << 20;

struct LzwExpanded {
  std::vector<uint8_t> bytes;  // all that was expanded, up to the error if there is one
  std::string error;           // empty when the stream ended with CODE_END
  bool ok() const { return error.empty(); }
};

// Expands a whole stream into memory. What follows CODE_END is not read.
LzwExpanded lzw_expand(std::span<const uint8_t> stream, size_t limit = kDefaultExpandLimit);
// The same for a stream that comes in pieces from `next_piece` (an empty piece: the end).
LzwExpanded lzw_expand_pieces(const std::function<std::span<const uint8_t>()>& next_piece,
                              size_t limit);

}  // namespace image
