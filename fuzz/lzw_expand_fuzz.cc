// Fuzz target: the LZW expander on arbitrary streams. It must end, keep to its output
// limit and never touch memory outside its buffers; what it accepts must survive a round
// trip through the compressor; and a stream cut short expands to a beginning of what the
// whole stream gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "fuzz/lzw_coders.h"

namespace {

constexpr size_t kLimit = 1 << 20;

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "lzw expand: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The whole stream and the round trip go through the whole-buffer calls the station makes;
  // the checks reuse one expander.
  static qx_fuzz::LzwExpander expander;
  const std::span<const uint8_t> stream(data, size);
  const image::LzwExpanded whole = image::lzw_expand(stream, kLimit);
  require(whole.bytes.size() <= kLimit, "output beyond the limit");
  require(whole.ok() || !whole.error.empty(), "no verdict");
  qx_fuzz::observe_expanded(whole);

  const image::LzwExpanded& cut = expander.expand(stream.first(size / 2), kLimit);
  require(cut.bytes.size() <= whole.bytes.size() &&
              std::equal(cut.bytes.begin(), cut.bytes.end(), whole.bytes.begin()),
          "a shorter stream gives other bytes");

  if (whole.ok()) {
    const image::LzwExpanded& again = expander.expand(image::lzw_compress(whole.bytes), kLimit);
    require(again.ok() && again.bytes == whole.bytes, "accepted data do not survive a round trip");
  }
  return 0;
}
