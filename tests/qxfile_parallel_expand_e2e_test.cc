// qxfile expanding one large stream on several cores, as a user runs it: for streams of
// every kind (whole, with bytes after the end, cut, damaged, with a dictionary too large
// for a worker, with dictionaries where the station's coder never puts them) the output,
// the messages and the exit status are those of the expansion on one thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/lzw_codec.h"
#include "tests/external_tools.h"
#include "tests/program_runner.h"
#include "tests/station_image_files.h"
#include "tests/synthetic_sky.h"
#include "tests/temp_dir.h"

namespace qx_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Sky frames enough for a stream past the size from which qxfile expands in parallel.
Bytes sky_frames(int count) {
  Bytes all;
  for (int i = 0; i < count; ++i) {
    Bytes frame = synthetic_sky_frame(700 + i);
    all.insert(all.end(), frame.begin(), frame.end());
  }
  return all;
}

// Dictionaries of 1000 single-byte codes each, with a reset after each: a stream the
// station's coder never writes, whose resets miss the places of its full dictionaries.
Bytes short_dictionaries(size_t bytes) {
  Bytes stream;
  image::BitWriter bits([&](std::span<const uint8_t> piece) {
    stream.insert(stream.end(), piece.begin(), piece.end());
    return true;
  });
  SkyRandom rng(5);
  for (size_t written = 0; written < bytes; written += 1000 * 9 / 8 + 1) {
    for (int i = 0; i < 1000; ++i) bits.put(uint32_t(rng.next() & 0xFF), image::kFirstWidth);
    bits.put(image::kCodeReset, image::kFirstWidth);
  }
  bits.put(65, image::kFirstWidth);
  bits.put(image::kCodeEnd, image::kFirstWidth);
  bits.close();
  return stream;
}

TEST(QxfileParallelExpandE2E, ManyThreadsGiveWhatOneGives) {
  TempDir temp("qxfile-parallel");
  const std::string dir = temp.path();
  const Bytes sky = sky_frames(16);  // 8.4 MB raw, 5.9 MB compressed
  const Bytes stream = image::lzw_compress(sky);
  ASSERT_GT(stream.size(), size_t{4} << 20) << "below the size expanded in parallel";

  Bytes garbage_after = stream;
  garbage_after.resize(stream.size() + (1 << 20), 0x5A);
  Bytes cut(stream.begin(), stream.begin() + ptrdiff_t(stream.size() * 3 / 4));
  Bytes flipped = stream;
  flipped[stream.size() / 2] ^= 0x10;
  Bytes broken = stream;  // ones from the middle on: a code past the dictionary
  std::fill(broken.begin() + ptrdiff_t(stream.size() / 2), broken.end(), 0xFF);
  Bytes with_zeros(sky.begin(), sky.begin() + kSkyFrameBytes);  // 8 MB of zeros: one
  with_zeros.resize(with_zeros.size() + (8 << 20), 0);          // dictionary gives more
  with_zeros.insert(with_zeros.end(), sky.begin(), sky.end());  // than a worker keeps
  struct Case {
    const char* name;
    Bytes stream;
    const Bytes* raw;  // what it expands to, when whole
  };
  const Case cases[] = {
      {"whole", stream, &sky},
      {"bytes after the end code", garbage_after, &sky},
      {"cut short", cut, nullptr},
      {"a bit flipped", flipped, nullptr},
      {"damaged from the middle", broken, nullptr},
      {"a dictionary larger than a worker keeps", image::lzw_compress(with_zeros), &with_zeros},
      {"dictionaries out of their places", short_dictionaries(4500000), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = dir + "/stream.lzw";
    write_bytes(input, c.stream);
    ASSERT_GE(c.stream.size(), size_t{4} << 20);
    RunResult one = run_piped("qxfile", {"-j", "1", "expand", input, "-o", "-"}, "", {}, 300);
    RunResult four = run_piped("qxfile", {"-j", "4", "expand", input, "-o", "-"}, "", {}, 300);
    EXPECT_EQ(four.status, one.status) << four.err;
    EXPECT_EQ(four.err, one.err);
    EXPECT_TRUE(four.out == one.out)
        << "output differs: " << four.out.size() << " bytes against " << one.out.size();
    // Both as the decoder in memory expands it.
    image::LzwExpanded expected = image::lzw_expand(c.stream);
    EXPECT_TRUE(one.out == std::string(expected.bytes.begin(), expected.bytes.end()));
    EXPECT_EQ(one.err, expected.ok() ? "" : "qxfile: " + input + ": " + expected.error + "\n");
    if (c.raw) {
      EXPECT_TRUE(expected.ok() && expected.bytes == *c.raw);
    }
    if (std::string(c.name) == "damaged from the middle") {
      EXPECT_LT(expected.bytes.size(), sky.size() * 3 / 4) << expected.error;
    }
    // Into a file: the same line with the bytes read and written, or the same refusal.
    const std::string out = dir + "/out.raw";
    RunResult line_one = run_piped("qxfile", {"-j", "1", "expand", "-f", input, "-o", out}, "");
    RunResult line_four = run_piped("qxfile", {"-j", "4", "expand", "-f", input, "-o", out}, "");
    EXPECT_EQ(line_four.out, line_one.out);
    EXPECT_EQ(line_four.err, line_one.err);
    EXPECT_EQ(std::filesystem::exists(out), expected.ok());
    std::filesystem::remove(out);
  }
}

TEST(QxfileParallelExpandE2E, WithoutRoomForThreadsTheStreamStillExpands) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#else
  // Threads' stacks of 64 MB in 24 MB of address space (of which the program and its
  // libraries take 12): no worker starts, so the calling thread expands every dictionary.
  TempDir temp("qxfile-parallel-limited");
  const Bytes sky = sky_frames(12);
  write_bytes(temp.path() + "/N1502030.000", image::lzw_compress(sky));
  write_bytes(temp.path() + "/sky.raw", sky);
  Command run = run_shell("cd " + temp.path() + " && ulimit -v 24000 && ulimit -s 65536 && " +
                          program_path("qxfile") +
                          " -j 8 expand N1502030.000 && cmp A1502030.000 sky.raw && echo same");
  EXPECT_EQ(run.output,
            "N1502030.000 -> A1502030.000: " + std::to_string(image::lzw_compress(sky).size()) +
                " -> " + std::to_string(sky.size()) + " bytes\nsame\n");
#endif
}

}  // namespace
}  // namespace qx_test
