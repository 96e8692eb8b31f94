#!/usr/bin/env bash
# Runs a fuzz target (built by bench/fuzz_all.sh in build-fuzz/) once over every input of
# the corpus directories named (by default its committed corpus and what earlier runs added)
# on one core, and prints the inputs, the seconds and the inputs per second. The same
# inputs every time, unlike a fuzzing run whose figure depends on the paths it happens to
# take: a speed change shows here on a fixed set of inputs. CORE=N picks the core (0).
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: bench/fuzz_corpus_rate.sh TARGET [CORPUS_DIR...]}
shift
dirs=("$@")
((${#dirs[@]})) || dirs=("fuzz/corpus/$name" "build-fuzz/corpus/$name")
inputs=()
for dir in "${dirs[@]}"; do
  [[ -d $dir ]] && while IFS= read -r -d '' f; do inputs+=("$f"); done < <(find "$dir" -type f -print0)
done
((${#inputs[@]})) || { echo "no inputs in ${dirs[*]}"; exit 1; }
start=$(date +%s%N)
taskset -c "${CORE:-0}" "build-fuzz/${name}_fuzz" -timeout=10 "${inputs[@]}" >/dev/null 2>&1
end=$(date +%s%N)
awk -v n="${#inputs[@]}" -v ns=$((end - start)) -v name="$name" \
  'BEGIN { printf "%s: %d inputs in %.2f s, %.0f inputs/s\n", name, n, ns / 1e9, n * 1e9 / ns }'
