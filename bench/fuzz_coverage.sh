#!/usr/bin/env bash
# Coverage of the fuzz targets: builds them with clang's source-based coverage
# (-fprofile-instr-generate -fcoverage-mapping, in build-cov/, without the sanitizers), runs
# each once over its corpus (the committed fuzz/corpus/NAME and what fuzz_all.sh runs added
# in build-fuzz/corpus/NAME), and prints the line and function coverage of every subsystem
# folder over all targets together, then per target. The merged profile stays in
# build-cov/fuzz.profdata (llvm-cov show ... for the lines themselves).
set -euo pipefail
cd "$(dirname "$0")/.."
flags="-fprofile-instr-generate -fcoverage-mapping"

cmake -S . -B build-cov -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQX_FUZZ=ON -DQX_FUZZ_SANITIZERS=OFF -DBUILD_TESTING=OFF "-DCMAKE_CXX_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$flags" >/dev/null
cmake --build build-cov --target fuzz_targets -j 6

targets=()
for src in fuzz/*_fuzz.cc; do targets+=("$(basename "$src" _fuzz.cc)"); done
rm -rf build-cov/profiles
mkdir -p build-cov/profiles
objects=()
for name in "${targets[@]}"; do
  corpora=("fuzz/corpus/$name")
  [[ -d build-fuzz/corpus/$name ]] && corpora+=("build-fuzz/corpus/$name")
  LLVM_PROFILE_FILE="build-cov/profiles/$name-%p.profraw" \
    "build-cov/${name}_fuzz" -runs=0 -timeout=60 "${corpora[@]}" >"build-cov/profiles/$name.log" 2>&1 ||
    echo "  $name: the corpus run failed, see build-cov/profiles/$name.log"
  llvm-profdata merge -sparse build-cov/profiles/"$name"-*.profraw -o "build-cov/profiles/$name.profdata"
  objects+=(-object "build-cov/${name}_fuzz")
done
llvm-profdata merge -sparse build-cov/profiles/*.profraw -o build-cov/fuzz.profdata

# Per-file summaries (JSON) folded into one row per folder of the station and its models.
summary_py=$(cat <<'PY'
import json, os, sys
title, data = sys.argv[1], json.load(sys.stdin)
root = os.getcwd() + "/"
rows = {}
for f in data["data"][0]["files"]:
    path = f["filename"].replace(root, "")
    if path.startswith(("/", "fuzz/", "tests/", "build")) or path.endswith("_test.cc"):
        continue
    folder = path.rsplit("/", 1)[0] + "/" if "/" in path else "./"
    if folder.startswith("sim/sky"):
        folder = "sim/sky/"
    s = f["summary"]
    row = rows.setdefault(folder, [0, 0, 0, 0])
    row[0] += s["lines"]["covered"]; row[1] += s["lines"]["count"]
    row[2] += s["functions"]["covered"]; row[3] += s["functions"]["count"]
print(title)
print(f"{'folder':<12} {'lines':>15} {'functions':>15}")
total = [0, 0, 0, 0]
for folder in sorted(rows):
    r = rows[folder]
    total = [a + b for a, b in zip(total, r)]
    print(f"{folder:<12} {r[0]:>6}/{r[1]:<6} {100 * r[0] / max(r[1], 1):3.0f}% {r[2]:>5}/{r[3]:<5} {100 * r[2] / max(r[3], 1):3.0f}%")
print(f"{'all':<12} {total[0]:>6}/{total[1]:<6} {100 * total[0] / max(total[1], 1):3.0f}% {total[2]:>5}/{total[3]:<5} {100 * total[2] / max(total[3], 1):3.0f}%")
PY
)
summarise() { python3 -c "$summary_py" "$@"; }
llvm-cov export -summary-only -instr-profile=build-cov/fuzz.profdata "${objects[@]:1}" |
  summarise "All targets together (line and function coverage per folder):"
for name in "${targets[@]}"; do
  echo
  llvm-cov export -summary-only -instr-profile="build-cov/profiles/$name.profdata" \
    "build-cov/${name}_fuzz" | summarise "$name:"
done
