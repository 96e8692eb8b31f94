// Replays fuzz inputs through a target, one after the other in one process, as the fuzzer
// runs them: `NAME_replay FILE...`. For each input it prints a begin line, the station's
// console output (the harness echoes it here), and an end line with the digest of what the
// run observed and of each file it left in the scratch directory. An input gives the same
// block whether it runs alone or after others, unless state leaks from one run to the next.
// A run's host-time budget is two minutes here (QX_FUZZ_BUDGET_MS), not the fuzzer's 50 ms,
// so that what a run does never depends on how busy the host is.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/observed.h"
#include "fuzz/station_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path);
    std::exit(2);
  }
  return {std::istreambuf_iterator<char>(in), {}};
}

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// The scratch directory's files, by path, each with the digest of its bytes.
void print_scratch_files() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(qx_fuzz::scratch_dir()))
    if (entry.is_regular_file())
      names.push_back(entry.path().lexically_relative(qx_fuzz::scratch_dir()).string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::vector<uint8_t> bytes = read_file((qx_fuzz::scratch_dir() + name).c_str());
    std::printf("file %s %zu %016llx\n", name.c_str(), bytes.size(),
                static_cast<unsigned long long>(fnv1a(bytes)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QX_FUZZ_ECHO", "1", 1);
  setenv("QX_FUZZ_BUDGET_MS", "120000", 0);  // a run's end never hangs on the host's speed
  for (int i = 1; i < argc; ++i) {
    const std::vector<uint8_t> input = read_file(argv[i]);
    std::printf("== begin %s\n", argv[i]);
    std::fflush(stdout);
    qx_fuzz::take_observed();
    LLVMFuzzerTestOneInput(input.data(), input.size());
    std::fflush(stdout);
    std::fflush(stderr);
    print_scratch_files();
    std::printf("== end %s observed %016llx\n", argv[i],
                static_cast<unsigned long long>(qx_fuzz::take_observed()));
    std::fflush(stdout);
  }
  return 0;
}
