#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each on its
# seed corpus: scripts/fuzz.sh [runs per target, default 20000]. The seed is
# fixed so that a run is repeatable; pass more runs for a longer search.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20000}
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DVERDLES_BUILD_FUZZERS=ON -DVERDLES_BUILD_TESTS=OFF \
  -DVERDLES_BUILD_BENCHMARKS=OFF -DVERDLES_BUILD_TOOLS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j "$jobs" >/dev/null
export ASAN_OPTIONS=detect_leaks=1
for fuzzer in build/fuzz/fuzz/*_fuzz; do
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  dict=()
  [ -f "fuzz/dict/${name%_fuzz}.dict" ] && dict=(-dict="fuzz/dict/${name%_fuzz}.dict")
  echo "== $name: $runs runs =="
  "$fuzzer" -runs="$runs" -seed=1 -max_len=4096 -print_final_stats=1 "${dict[@]}" "$corpus" 2>&1 | tail -3
  rm -rf "$corpus"
done
