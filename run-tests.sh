#!/usr/bin/env bash
# Sets up and builds QX with warnings as errors, checks the layers of the tree
# (tools/check_layers.py), and runs every test (unit and end-to-end) with ctest; builds the
# tree with clang++ as well (build-clang/, warnings as errors); runs the whole suite again,
# built with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ (leak checks
# on); then each fuzz target for a short while from its committed corpus
# (bench/fuzz_all.sh). Fails when any of these fails.
set -euo pipefail
cd "$(dirname "$0")"
export QX_WERROR=ON
tools/setup.sh
failed=()

tools/check_layers.py || failed+=("layer check")

(cd build && ctest --output-on-failure -j "$(nproc)" "$@") || failed+=("tests")

cmake -S . -B build-clang -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQX_WERROR=ON >/dev/null
cmake --build build-clang || failed+=("clang build")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=ON -DQX_WERROR=ON \
  >/dev/null
cmake --build build-asan
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j "$(nproc)" "$@") || failed+=("sanitizer tests")

bench/fuzz_all.sh 20 || failed+=("fuzzing")

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All passed: layer check, tests, clang build, sanitizer tests, fuzzing."
