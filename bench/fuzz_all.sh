#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, in build-fuzz/) and runs each for SECONDS
# seconds, from its committed corpus fuzz/corpus/NAME and what earlier runs added in
# build-fuzz/corpus/NAME, as many targets at a time as there are cores. Prints the
# executions and the findings (crashes, hangs, leaks) of each target; the findings are kept
# in build-fuzz/findings/NAME/, with each run's log beside them. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: bench/fuzz_all.sh SECONDS}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQX_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz --target fuzz_targets

targets=()
for src in fuzz/*_fuzz.cc; do targets+=("$(basename "$src" _fuzz.cc)"); done

run_target() {
  local name=$1 seconds=$2
  local corpus=build-fuzz/corpus/$name findings=build-fuzz/findings/$name
  mkdir -p "$corpus" "$findings"
  local options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
                 -artifact_prefix="$findings/")
  [[ -f fuzz/$name.dict ]] && options+=(-dict="fuzz/$name.dict")
  # New inputs go to the first corpus directory, so the committed one stays as it is.
  "build-fuzz/${name}_fuzz" "${options[@]}" "$corpus" "fuzz/corpus/$name" \
    >"build-fuzz/findings/$name.log" 2>&1 || true
}
export -f run_target
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c "run_target {} $seconds"

total_findings=0
printf '%-14s %12s %9s\n' target executions findings
for name in "${targets[@]}"; do
  log=build-fuzz/findings/$name.log
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  findings=$(find "build-fuzz/findings/$name" -type f | wc -l)
  printf '%-14s %12s %9s\n' "$name" "${executions:-?}" "$findings"
  if [[ -z $executions ]]; then
    echo "  $name did not run to its end: see $log"
    findings=$((findings + 1))
  fi
  for f in "build-fuzz/findings/$name"/*; do [[ -f $f ]] && echo "  finding: $f"; done
  total_findings=$((total_findings + findings))
done
((total_findings == 0))
