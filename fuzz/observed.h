// What a fuzz run has observed of the code under test (values read back from a model,
// say), folded into one digest, so that a replay can show that a run gives the same
// result whatever ran before it in the process.
#pragma once

#include <cstdint>

namespace qx_fuzz {

void observe(uint64_t value);
// The digest since the last call, which starts a new one.
uint64_t take_observed();

}  // namespace qx_fuzz
