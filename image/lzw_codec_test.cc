// The LZW coder: known streams, width steps and resets, round trips, agreement with the
// plain reference coder, and expansion of damaged data.
#include "image/lzw_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/lzw_reference.h"
#include "tests/synthetic_sky.h"

namespace image {
namespace {

using Bytes = std::vector<uint8_t>;
using Codes = std::vector<std::pair<uint32_t, int>>;  // (code, width)

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Packs codes highest bit first, the last byte completed with zeros.
Bytes pack_codes(const Codes& codes) {
  // An empty list gives an empty result. A byte is added just before its first bit is needed, so a
  // total that ends on a byte boundary gets no extra zero byte.
  Bytes out;
  // Starting at 8, as if a byte had just been filled, makes the first bit open the first byte.
  int used = 8;
  for (auto [code, width] : codes) {
    for (int bit = width - 1; bit >= 0; --bit) {
      if (used == 8) {
        out.push_back(0);
        used = 0;
      }
      if ((code >> bit) & 1) out.back() |= static_cast<uint8_t>(0x80 >> used);
      ++used;
    }
  }
  return out;
}

// Bytes in which no two neighbours repeat an earlier pair, so every byte after the first
// makes a new string and goes out as its own code: a, a+1, a, a+2, ... a, 255 for each a.
Bytes distinct_pairs(size_t count) {
  // The whole pattern is 65280 bytes long (2 * (255 + 254 + ... + 1)), which is the largest usable
  // count. A larger one would be padded with zeros by the resize, and the check below would report
  // the repeated pairs.
  Bytes out;
  for (int a = 0; a < 255 && out.size() < count; ++a) {
    for (int b = a + 1; b < 256; ++b) {
      out.push_back(static_cast<uint8_t>(a));
      out.push_back(static_cast<uint8_t>(b));
    }
  }
  // The inner loop finishes its row for each a, so the output can run past count and is cut here.
  out.resize(count);
  std::vector<bool> seen(65536);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    size_t pair = out[i] * 256u + out[i + 1];
    EXPECT_FALSE(seen[pair]) << "pair repeats at " << i;
    seen[pair] = true;
  }
  return out;
}

// The codes of a distinct_pairs input: each byte but the last makes string 259 + j at the
// current width; the width steps after strings 511, 1023, ... 16383.
Codes distinct_pair_codes(const Bytes& input, size_t first, size_t count, int& width) {
  // `width` goes in as the width of the first code and comes back as the width for whatever the
  // caller appends. Strings are numbered from 259 at j = 0, so `first` must be where a dictionary
  // starts.
  Codes codes;
  for (size_t j = 0; j < count; ++j) {
    codes.emplace_back(input[first + j], width);
    uint32_t string = kFirstString + static_cast<uint32_t>(j);
    // At 9 bits the step comes at j = 252, string 511: the widen code still goes out in 9 bits and
    // the increment takes effect after it. At 15 bits there is no step, since string 32767 calls
    // for a reset, which the caller adds.
    if (string == (1u << width) - 1 && width < kLastWidth) codes.emplace_back(kCodeWiden, width++);
  }
  return codes;
}

// Values run from 0 to alphabet - 1. The alphabet is a divisor and must not be 0; a small one
// gives repeats and so longer strings.
Bytes random_bytes(size_t size, uint64_t seed, int alphabet = 256) {
  qx_test::SkyRandom rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng.next() % static_cast<uint64_t>(alphabet));
  return out;
}

TEST(LzwCodec, KnownStreams) {
  struct Case {
    std::string input;
    // For "abc" the codes 97, 98, 99 and the end code 256 take 9 bits each. These 36 bits fill
    // four bytes and half of a fifth, whose other half is zeros.
    Bytes stream;
  } cases[] = {
      {"abc", {0x30, 0x98, 0x8C, 0x70, 0x00}},
      {"aaaa", {0x30, 0xC0, 0xCC, 0x30, 0x00}},  // code 259 names the string it completes
      {"", {0x80, 0x40, 0x00}},                  // CODE_END twice
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(lzw_compress(bytes_of(c.input)), c.stream);
    // The expected stream is expanded, not the compressor's result, so a fault in one direction
    // cannot hide a fault in the other.
    LzwExpanded back = lzw_expand(c.stream);
    EXPECT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.bytes, bytes_of(c.input));
  }
}

TEST(LzwCodec, WidensAfterString511) {
  // 0, 1, ... 255: strings 259 to 513; the code that makes string 511 (byte 252) is the
  // last in 9 bits, CODE_WIDEN follows in 9 bits, then 10-bit codes.
  Bytes input(256);
  for (int i = 0; i < 256; ++i) input[i] = static_cast<uint8_t>(i);
  Codes codes;
  for (uint32_t b = 0; b <= 252; ++b) codes.emplace_back(b, 9);
  codes.emplace_back(kCodeWiden, 9);
  // Bytes 253 and 254 make strings 512 and 513. Byte 255 makes none, because no byte follows it.
  for (uint32_t b = 253; b <= 255; ++b) codes.emplace_back(b, 10);
  codes.emplace_back(kCodeEnd, 10);
  EXPECT_EQ(lzw_compress(input), pack_codes(codes));
  EXPECT_EQ(lzw_expand(pack_codes(codes)).bytes, input);
}

// 32510 bytes of distinct pairs make strings 259 to 32767; the last of them is followed by
// CODE_RESET in 15 bits, then "xxx" (x the last byte) restarts at 9 bits from string 259.
struct ResetStream {
  Bytes input;
  Codes codes;
  ResetStream() {
    constexpr size_t kStrings = kLastString - kFirstString + 1;
    input = distinct_pairs(kStrings + 1);
    int width = kFirstWidth;
    // Codes are made for all bytes but the last, which completes string 32767 and is still unsent
    // when the reset goes out.
    codes = distinct_pair_codes(input, 0, kStrings, width);
    EXPECT_EQ(width, kLastWidth);
    codes.emplace_back(kCodeReset, kLastWidth);
    uint32_t x = input.back();
    input.insert(input.end(), {input.back(), input.back(), input.back()});
    // The unsent x and the three added ones are four equal bytes: x goes out alone, 259 stands for
    // "xx" while completing that very string, and the last x follows alone.
    codes.insert(codes.end(), {{x, 9}, {kFirstString, 9}, {x, 9}, {kCodeEnd, 9}});
  }
};

TEST(LzwCodec, ResetsAfterString32767) {
  ResetStream r;
  EXPECT_EQ(lzw_compress(r.input), pack_codes(r.codes));
  LzwExpanded back = lzw_expand(pack_codes(r.codes));
  EXPECT_TRUE(back.ok()) << back.error;
  EXPECT_EQ(back.bytes, r.input);
}

TEST(LzwCodec, RoundTripsAndMatchesTheReferenceCoder) {
  // The 65280 distinct pairs fill the dictionary twice, at 32509 codes each, and leave a short
  // third one. The single-value case reaches long strings with few codes.
  struct Case {
    const char* name;
    Bytes input;
  } cases[] = {
      {"one byte", {0x41}},
      {"two bytes", {0xFF, 0x00}},
      {"all the same (self-naming codes, long strings)", Bytes(300000, 0x7E)},
      {"two symbols", random_bytes(200000, 1, 2)},
      {"four symbols", random_bytes(200000, 2, 4)},
      {"random bytes, many resets", random_bytes(1500000, 3)},
      {"distinct pairs, every width and resets", distinct_pairs(65280)},
      {"sky frame", qx_test::synthetic_sky_frame(7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = lzw_compress(c.input);
    // A round trip alone would also pass if coder and decoder shared a mistake; equality with the
    // reference pins the stream itself.
    EXPECT_EQ(stream, qx_test::reference_lzw_compress(c.input));
    LzwExpanded back = lzw_expand(stream);
    EXPECT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.bytes, c.input);
  }
}

TEST(LzwCodec, MatchesTheReferenceCoderOnRandomInputs) {
  qx_test::SkyRandom rng(99);
  for (int round = 0; round < 60; ++round) {
    size_t size = rng.next() % 70000;
    // The range is 1 to 256, so a single repeated value and the full byte range can both come up.
    int alphabet = 1 + static_cast<int>(rng.next() % 256);
    Bytes input = random_bytes(size, rng.next(), alphabet);
    ASSERT_EQ(lzw_compress(input), qx_test::reference_lzw_compress(input))
        << "size " << size << ", alphabet " << alphabet;
  }
}

TEST(LzwCodec, StreamingInPiecesGivesTheSameStream) {
  Bytes input = qx_test::synthetic_sky_frame(3);
  Bytes stream;
  size_t largest_piece = 0;
  BitWriter bits([&](std::span<const uint8_t> piece) {
    largest_piece = std::max(largest_piece, piece.size());
    stream.insert(stream.end(), piece.begin(), piece.end());
    return true;
  });
  int widens = 0;
  auto encoder = LzwEncoder::create(bits, [&widens] { ++widens; });
  ASSERT_NE(encoder, nullptr);
  qx_test::SkyRandom rng(5);
  for (size_t at = 0; at < input.size();) {
    // A piece may be empty, which must leave the stream unchanged; the minimum keeps the last
    // piece within the input.
    size_t piece = std::min<size_t>(rng.next() % 5000, input.size() - at);
    encoder->write(std::span<const uint8_t>(input).subspan(at, piece));
    at += piece;
  }
  // The encoder must finish before the writer closes, since its last codes still go through
  // `bits`.
  encoder->finish();
  EXPECT_TRUE(bits.close());
  EXPECT_EQ(stream, lzw_compress(input));
  EXPECT_EQ(bits.bytes_out(), stream.size());
  EXPECT_LE(largest_piece, BitWriter::kChunk);
  EXPECT_GT(stream.size(), BitWriter::kChunk);
  // Six steps (9 to 15 bits) per dictionary: at least one full dictionary in a frame.
  EXPECT_GE(widens, 6);
}

// One encoder and one decoder, restarted for each stream, give what new ones give, whatever
// the stream before left in them (a full dictionary, a damaged stream, a refused limit).
TEST(LzwCodec, RestartedCodersGiveWhatNewOnesGive) {
  struct Case {
    const char* name;
    Bytes input;
    uint64_t limit;  // for the expansion
  } cases[] = {
      {"random bytes, resets", random_bytes(90000, 12), LzwDecoder::kNoLimit},
      {"short text", bytes_of("abcabcabcabcd"), LzwDecoder::kNoLimit},
      {"all the same, over the limit", Bytes(400000, 3), 100000},
      {"empty", {}, 0},
      {"two symbols, exactly at the limit", random_bytes(50000, 13, 2), 50000},
      {"sky frame", qx_test::synthetic_sky_frame(5), LzwDecoder::kNoLimit},
  };
  Bytes stream;
  BitWriter bits([&](std::span<const uint8_t> piece) {
    stream.insert(stream.end(), piece.begin(), piece.end());
    return true;
  });
  auto encoder = LzwEncoder::create(bits);
  Bytes out;
  auto decoder = LzwDecoder::create([&](std::span<const uint8_t> piece) {
    out.insert(out.end(), piece.begin(), piece.end());
    return true;
  });
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      stream.clear();
      encoder->restart();
      encoder->write(c.input);
      encoder->finish();
      ASSERT_TRUE(bits.close());
      EXPECT_EQ(stream, lzw_compress(c.input));

      // Damaged on the first pass, so that the second one starts after an error.
      if (pass == 0 && stream.size() > 2) stream[stream.size() / 2] ^= 0x5A;
      out.clear();
      decoder->set_limit(c.limit);
      decoder->restart(0, false);
      decoder->write(stream);
      const std::string error = decoder->finish();
      const LzwExpanded fresh = lzw_expand(stream, c.limit);
      EXPECT_EQ(error, fresh.error);
      EXPECT_TRUE(out == fresh.bytes) << "bytes differ";
    }
  }
}

TEST(LzwCodec, WriterReportsARefusingSink) {
  size_t accepted = 0;
  int calls = 0;
  BitWriter bits([&](std::span<const uint8_t> piece) {
    ++calls;
    // The first piece is accepted and the second refused, so the input must compress to more than
    // one piece for the refusal to occur.
    if (calls > 1) return false;
    accepted += piece.size();
    return true;
  });
  auto encoder = LzwEncoder::create(bits);
  encoder->write(random_bytes(300000, 8));
  // The refusal already shows after the write, before finish or close is called.
  EXPECT_FALSE(bits.ok());
  encoder->finish();
  EXPECT_FALSE(bits.close());
  EXPECT_EQ(calls, 2);  // nothing more is offered after a refusal
  EXPECT_EQ(bits.bytes_out(), accepted);
}

TEST(LzwExpand, ReportsDamagedStreams) {
  int w = kFirstWidth;
  Bytes pairs = distinct_pairs(32511);
  // The decoder completes a string one code later than the coder: data code j, counted from 0,
  // fills entry 258 + j. Code 32509 therefore fills entry 32767 and is still valid, and code
  // 32510, the last one here, is the first to be rejected.
  Codes full = distinct_pair_codes(pairs, 0, 32511, w);  // no reset after string 32767
  full.emplace_back(kCodeEnd, kLastWidth);
  struct Case {
    const char* name;
    Codes codes;
    // This need only be part of the message. In the first case code 260 starts at bit 9, hence
    // byte 1; only string 259 is being completed there, so 259 would have been accepted and 260 is
    // not.
    const char* error;
  } cases[] = {
      {"string code before any string",
       {{97, 9}, {kFirstString + 1, 9}, {kCodeEnd, 9}},
       "damaged LZW data: no such string yet (code 260 at byte 1)"},
      {"string code first", {{kFirstString, 9}}, "no such string yet (code 259 at byte 0)"},
      {"string code first after a reset",
       {{97, 9}, {98, 9}, {kCodeReset, 9}, {kFirstString, 9}},
       "no such string yet"},
      {"widening past 15 bits",
       {{kCodeWiden, 9},
        {kCodeWiden, 10},
        {kCodeWiden, 11},
        {kCodeWiden, 12},
        {kCodeWiden, 13},
        {kCodeWiden, 14},
        {kCodeWiden, 15}},
       "codes wider than 15 bits"},
      {"no end code", {{97, 9}, {98, 9}}, "the data end before the end code"},
      {"no reset after string 32767", full, "dictionary full without a reset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LzwExpanded back = lzw_expand(pack_codes(c.codes));
    EXPECT_NE(back.error.find(c.error), std::string::npos) << back.error;
  }
  // No bytes at all is an error too, because even empty input compresses to a stream with an end
  // code.
  EXPECT_FALSE(lzw_expand({}).ok());
}

TEST(LzwExpand, StopsAtTheOutputLimit) {
  Bytes input(1 << 20, 0);
  Bytes stream = lzw_compress(input);
  LzwExpanded back = lzw_expand(stream, 5000);
  EXPECT_NE(back.error.find("more output than the limit"), std::string::npos) << back.error;
  // Each code for a run of zeros gives one byte more than the code before: 1 + 2 + ... + 99 = 4950
  // bytes fit, and the next 100 would make 5050. A string that would pass the limit is left out
  // whole.
  EXPECT_LE(back.bytes.size(), 5000u);
  EXPECT_GT(back.bytes.size(), 4000u);
  EXPECT_EQ(back.bytes, Bytes(back.bytes.size(), 0));
  // A limit equal to the exact output size is enough.
  EXPECT_TRUE(lzw_expand(stream, input.size()).ok());
}

TEST(LzwExpand, TruncatedStreamsGiveAnErrorAndACorrectBeginning) {
  Bytes input = random_bytes(3000, 11, 5);
  Bytes stream = lzw_compress(input);
  // Each shorter length is tried, from zero up. The last byte holds part of the end code, so even
  // a cut of one byte must be noticed.
  for (size_t keep = 0; keep < stream.size(); ++keep) {
    LzwExpanded back = lzw_expand(std::span<const uint8_t>(stream).first(keep));
    ASSERT_FALSE(back.ok()) << keep;
    // The size is checked first because the comparison below reads as many input bytes as were
    // expanded.
    ASSERT_LE(back.bytes.size(), input.size());
    ASSERT_TRUE(std::equal(back.bytes.begin(), back.bytes.end(), input.begin())) << keep;
  }
}

TEST(LzwExpand, EndsOnFlippedBitsAndOnGarbage) {
  Bytes input = qx_test::synthetic_sky_frame(2);
  input.resize(20000);
  Bytes stream = lzw_compress(input);
  int errors = 0;
  // Steps of 3 bits reach all eight bit positions within a byte over the course of the stream.
  for (size_t bit = 0; bit < stream.size() * 8; bit += 3) {
    Bytes damaged = stream;
    damaged[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
    // The limit bounds the work, as a flipped bit can turn a code into one for a much longer
    // string.
    LzwExpanded back = lzw_expand(damaged, 1 << 20);
    ASSERT_LE(back.bytes.size(), 1u << 20);
    // A flip may leave a readable stream with different bytes, so an error is counted but not
    // demanded for each one.
    if (!back.ok()) ++errors;
  }
  EXPECT_GT(errors, 0);
  qx_test::SkyRandom rng(21);
  for (int round = 0; round < 2000; ++round) {
    Bytes garbage = random_bytes(rng.next() % 3000, rng.next());
    LzwExpanded back = lzw_expand(garbage, 1 << 20);
    ASSERT_LE(back.bytes.size(), 1u << 20);
    if (!back.ok()) {
      // Garbage can contain an end code by chance and then counts as whole. If it fails, the
      // message must begin with this prefix.
      ASSERT_EQ(back.error.rfind("damaged LZW data: ", 0), 0u) << back.error;
    }
  }
}

// Expands `stream` fed in pieces of random sizes (seed `seed`); the sink's largest piece
// goes to `largest`.
LzwExpanded expand_in_pieces(std::span<const uint8_t> stream, uint64_t seed, size_t* largest,
                             uint64_t limit = LzwDecoder::kNoLimit) {
  LzwExpanded result;
  auto decoder = LzwDecoder::create(
      [&](std::span<const uint8_t> piece) {
        *largest = std::max(*largest, piece.size());
        result.bytes.insert(result.bytes.end(), piece.begin(), piece.end());
        return true;
      },
      limit);
  qx_test::SkyRandom rng(seed);
  for (size_t at = 0; at < stream.size();) {
    // About a third of the pieces have 0 to 8 bytes, which splits codes and leaves fewer than the
    // 8 bytes the decoder loads at once. The rest go up to 199999 bytes, more than its 64 KiB
    // input buffer takes in one go.
    size_t piece = std::min<size_t>(rng.next() % 3 == 0 ? rng.next() % 9 : rng.next() % 200000,
                                    stream.size() - at);
    // False means the end code or an error was reached, and the remaining bytes are not wanted.
    if (!decoder->write(stream.subspan(at, piece))) break;
    at += piece;
  }
  // This decodes the codes held back for want of following bytes and hands over the output still
  // in the window, so the totals agree only after it.
  result.error = decoder->finish();
  EXPECT_EQ(decoder->bytes_out(), result.bytes.size());
  return result;
}

TEST(LzwDecoder, PiecesGiveWhatTheWholeStreamGives) {
  // 2 MiB of zeros between two copies of the same text: the second copy's strings were
  // made before the zeros and have left the window, so they are rebuilt from the dictionary.
  Bytes text = random_bytes(30000, 4, 6);
  Bytes window_apart = text;
  window_apart.resize(text.size() + (2u << 20), 0);
  window_apart.insert(window_apart.end(), text.begin(), text.end());
  struct Case {
    const char* name;
    Bytes input;
  } cases[] = {
      {"sky frames",
       [] {
         Bytes frames = qx_test::synthetic_sky_frame(8);
         Bytes more = qx_test::synthetic_sky_frame(9);
         frames.insert(frames.end(), more.begin(), more.end());
         return frames;
       }()},
      {"strings from beyond the window", window_apart},
      {"all the same", Bytes(3u << 20, 0x55)},
      {"random bytes, many resets", random_bytes(900000, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = lzw_compress(c.input);
    ASSERT_FALSE(stream.empty());
    for (uint64_t seed : {1, 2}) {
      size_t largest = 0;
      LzwExpanded back = expand_in_pieces(stream, seed, &largest);
      EXPECT_TRUE(back.ok()) << back.error;
      // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of bytes.
      EXPECT_TRUE(back.bytes == c.input) << "bytes differ";
      EXPECT_LE(largest, LzwDecoder::kLargestPiece);
    }
  }
  // The dictionary of the window case lasts across the zeros (no reset in between).
  EXPECT_LT(lzw_compress(window_apart).size(), 2 * lzw_compress(text).size() + 10000);
}

TEST(LzwDecoder, DamagedStreamsInPiecesGiveTheWholeStreamsVerdict) {
  Bytes input = qx_test::synthetic_sky_frame(4);
  Bytes stream = lzw_compress(input);
  qx_test::SkyRandom rng(6);
  for (int round = 0; round < 40; ++round) {
    Bytes damaged = stream;
    // Odd rounds cut the stream short, and even rounds flip one bit.
    if (round % 2) {
      damaged.resize(rng.next() % stream.size());
    } else {
      size_t bit = rng.next() % (stream.size() * 8);
      damaged[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
    }
    LzwExpanded whole = lzw_expand(damaged, input.size() + 4096);
    size_t largest = 0;
    // The limit must be the same as for the whole stream, or the two could stop at different
    // codes.
    LzwExpanded pieces = expand_in_pieces(damaged, round, &largest, input.size() + 4096);
    // The messages include the byte position, so this also checks that positions count the bytes
    // dropped with earlier pieces.
    ASSERT_EQ(pieces.error, whole.error) << round;
    ASSERT_TRUE(pieces.bytes == whole.bytes) << round;
  }
}

TEST(LzwDecoder, ARefusingSinkEndsTheExpansion) {
  Bytes stream = lzw_compress(Bytes(5u << 20, 1));
  int calls = 0;
  auto decoder = LzwDecoder::create([&](std::span<const uint8_t>) { return ++calls < 2; });
  // The output is larger than the window, so the sink is called, and refuses, while the write is
  // still running.
  EXPECT_FALSE(decoder->write(stream));
  EXPECT_FALSE(decoder->sink_ok());
  EXPECT_EQ(decoder->finish(), "the expanded data could not be written");
  EXPECT_EQ(calls, 2);  // nothing more is offered after a refusal
}

// The coder's full dictionaries all take kDictionaryBits, so each expands alone from its
// multiple of them, to its own part of the input, and stops at its reset.
TEST(LzwDecoder, EachFullDictionaryExpandsAloneFromItsPlace) {
  ResetStream r;
  uint64_t reset_at = 0;
  for (const auto& [code, width] : r.codes) {
    reset_at += width;
    if (code == kCodeReset) break;
  }
  EXPECT_EQ(reset_at, kDictionaryBits);

  Bytes input;
  for (int i = 0; i < 8; ++i) {
    Bytes frame = qx_test::synthetic_sky_frame(300 + i);
    input.insert(input.end(), frame.begin(), frame.end());
  }
  Bytes stream = lzw_compress(input);
  Bytes out;
  auto decoder = LzwDecoder::create([&](std::span<const uint8_t> piece) {
    out.insert(out.end(), piece.begin(), piece.end());
    return true;
  });
  size_t expanded = 0, dictionaries = 0;
  for (uint64_t first = 0;; first += kDictionaryBits, ++dictionaries) {
    out.clear();
    decoder->restart(first, true);
    decoder->write(std::span<const uint8_t>(stream).subspan(first / 8));
    ASSERT_EQ(decoder->finish(), "") << "dictionary " << dictionaries;
    ASSERT_TRUE(Bytes(input.begin() + ptrdiff_t(expanded),
                      input.begin() + ptrdiff_t(expanded + out.size())) == out)
        << "dictionary " << dictionaries;
    expanded += out.size();
    if (!decoder->stopped_at_reset()) break;  // the last, at the end code
    EXPECT_EQ(decoder->stop_bit(), first + kDictionaryBits - kLastWidth);
    EXPECT_EQ(decoder->next_bit(), first + kDictionaryBits);
  }
  EXPECT_EQ(expanded, input.size());
  EXPECT_GT(dictionaries, 40u);
}

}  // namespace
}  // namespace image
