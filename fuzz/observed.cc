// The digest of observed values: FNV-1a over their bytes.
#include "fuzz/observed.h"

namespace qx_fuzz {

namespace {
constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kPrime = 0x100000001b3ull;
uint64_t digest = kOffsetBasis;
}  // namespace

void observe(uint64_t value) {
  for (int byte = 0; byte < 8; ++byte, value >>= 8) digest = (digest ^ (value & 0xFF)) * kPrime;
}

uint64_t take_observed() {
  const uint64_t taken = digest;
  digest = kOffsetBasis;
  return taken;
}

}  // namespace qx_fuzz
