#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite in the
# normal and in the sanitizer (ASan + UBSan, leaks are failures)
# configuration, then a short, repeatable run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
for config in release asan; do
  echo "== $config =="
  scripts/build.sh "$config"
  (cd "build/$config" && ctest --output-on-failure -j "$jobs")
done
echo "== fuzz =="
scripts/fuzz.sh 20000
