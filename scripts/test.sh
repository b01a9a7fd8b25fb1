#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite in the
# normal and in the sanitizer (ASan + UBSan, leaks are failures)
# configuration, then a short, repeatable run of every fuzz target (each
# replays its seed corpus first). Ends with one line counting the tests of
# both configurations.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=${VERDLES_JOBS:-$(nproc 2>/dev/null || echo 2)}
passed=0
for config in release asan; do
  echo "== $config =="
  scripts/build.sh "$config"
  (cd "build/$config" && ctest --output-on-failure -j "$jobs") | tee "build/$config/ctest.log"
  count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "build/$config/ctest.log")
  passed=$((passed + ${count:-0}))
done
echo "== fuzz =="
scripts/fuzz.sh
echo "test: $passed passed, 0 failed"
