#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs every one.
#   scripts/fuzz.sh            replays each seed corpus and runs each target
#                              for a short, repeatable search (fixed seed)
#   scripts/fuzz.sh SECONDS    a campaign: every target for SECONDS, as many
#                              at once as there are cores (FUZZ_JOBS caps it)
# Both print executions and coverage per target. A campaign keeps what it
# learns in build/fuzz/corpus/<target> (seeded from fuzz/corpus/<target>),
# and any failing input in build/fuzz/findings/<target>/: copy a fixed one
# into fuzz/corpus/<target>/ so that every later run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-}
cores=${VERDLES_JOBS:-$(nproc 2>/dev/null || echo 2)}
jobs=${FUZZ_JOBS:-$cores}
[ "$jobs" -gt "$cores" ] && jobs=$cores
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DVERDLES_BUILD_FUZZERS=ON -DVERDLES_BUILD_TESTS=OFF \
  -DVERDLES_BUILD_BENCHMARKS=OFF -DVERDLES_BUILD_TOOLS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j "$cores" >/dev/null
export ASAN_OPTIONS=detect_leaks=1

logs=build/fuzz/logs
rm -rf "$logs"
mkdir -p "$logs"

# One target: its options, its seeds and dictionary, its log.
run_one() {
  local fuzzer=$1 name work findings
  name=$(basename "$fuzzer")
  findings=build/fuzz/findings/$name
  mkdir -p "$findings"
  local options=(-max_len=4096 -print_final_stats=1 -timeout=10 -rss_limit_mb=2048
                 -artifact_prefix="$findings/")
  [ -f "fuzz/dict/${name%_fuzz}.dict" ] && options+=("-dict=fuzz/dict/${name%_fuzz}.dict")
  if [ -z "$seconds" ]; then
    # New inputs go to a scratch folder: the checked-in seeds stay as they are.
    work=$(mktemp -d)
    options+=(-runs=3000 -seed=1 "$work")
  else
    work=build/fuzz/corpus/$name
    mkdir -p "$work"
    options+=(-max_total_time="$seconds" "$work")
  fi
  [ -d "fuzz/corpus/$name" ] && options+=("fuzz/corpus/$name")
  local status=0
  "$fuzzer" "${options[@]}" >"$logs/$name.log" 2>&1 || status=$?
  [ -z "$seconds" ] && rm -rf "$work"
  return $status
}
export -f run_one
export seconds logs

failed=0
ls build/fuzz/fuzz/*_fuzz | xargs -P "$jobs" -I{} bash -c 'run_one {}' || failed=1

printf '%-22s %12s %8s %8s  %s\n' target executions cov features result
for log in "$logs"/*.log; do
  name=$(basename "$log" .log)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  result=ok
  if grep -q 'ERROR: \|check failed\|SUMMARY: ' "$log"; then result="FAILED (see $log)"; failed=1; fi
  printf '%-22s %12s %8s %8s  %s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit $failed
