#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, in build-fuzz/) and runs each for SECONDS
# seconds, from its committed corpus fuzz/corpus/NAME and what earlier runs added in
# build-fuzz/corpus/NAME, as many targets at a time as there are cores. Prints the
# executions, the executions per second of one process (one core) and the findings
# (crashes, hangs, leaks) of each target; the findings are kept
# in build-fuzz/findings/NAME/, with each run's log beside them. Fails on any finding.
# With FUZZ_JOBS=N each target runs N fuzzing processes that share its corpus, and
# FUZZ_JOBS_NAME=N sets it for target NAME alone (a campaign gives the slow targets more
# cores); QX_WERROR=ON builds them with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: bench/fuzz_all.sh SECONDS}
export FUZZ_JOBS=${FUZZ_JOBS:-1}

# The number of processes of target NAME.
jobs_of() {
  local own=FUZZ_JOBS_$1
  echo "${!own:-$FUZZ_JOBS}"
}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQX_FUZZ=ON -DBUILD_TESTING=OFF ${QX_WERROR:+-DQX_WERROR=$QX_WERROR} >/dev/null
cmake --build build-fuzz --target fuzz_targets

targets=()
for src in fuzz/*_fuzz.cc; do targets+=("$(basename "$src" _fuzz.cc)"); done

# Process JOB of target NAME; its log is build-fuzz/findings/NAME.JOB.log.
run_target() {
  local name=$1 job=$2 seconds=$3
  local corpus=build-fuzz/corpus/$name findings=build-fuzz/findings/$name
  mkdir -p "$corpus" "$findings"
  # The fuzzer gives an input's mutations less of its time the longer the input runs: a
  # station target's corpus gathers whole runs with readouts and views, which it would
  # otherwise mutate as often as inputs a hundred times faster. In ten minutes from the
  # committed corpus `interp` then made 8 times the executions and reached more edges.
  local options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
                 -entropic_scale_per_exec_time=1 -artifact_prefix="$findings/")
  [[ -f fuzz/$name.dict ]] && options+=(-dict="fuzz/$name.dict")
  # New inputs go to the first corpus directory, so the committed one stays as it is.
  "build-fuzz/${name}_fuzz" "${options[@]}" "$corpus" "fuzz/corpus/$name" \
    >"build-fuzz/findings/$name.$job.log" 2>&1 || true
}
export -f run_target
rm -f build-fuzz/findings/*.log
for name in "${targets[@]}"; do
  for ((job = 1; job <= $(jobs_of "$name"); ++job)); do echo "$name $job"; done
done | xargs -P "$(nproc)" -L 1 bash -c "run_target \$0 \$1 $seconds"

total_findings=0
printf '%-14s %12s %8s %9s\n' target executions exec/s findings
for name in "${targets[@]}"; do
  executions=0 rate=0
  for log in "build-fuzz/findings/$name".*.log; do
    done_units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    if [[ -z $done_units ]]; then
      echo "  $name did not run to its end: see $log"
      total_findings=$((total_findings + 1))
    fi
    executions=$((executions + ${done_units:-0}))
    rate=$((rate + $(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | grep . || echo 0)))
  done
  findings=$(find "build-fuzz/findings/$name" -type f | wc -l)
  printf '%-14s %12s %8s %9s\n' "$name" "$executions" "$((rate / $(jobs_of "$name")))" "$findings"
  for f in "build-fuzz/findings/$name"/*; do [[ -f $f ]] && echo "  finding: $f"; done
  total_findings=$((total_findings + findings))
done
((total_findings == 0))
