#!/usr/bin/env bash
# Configures and builds one configuration: release (default) or asan.
#   scripts/build.sh [release|asan]
# VERDLES_JOBS=N caps the parallel jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
config=${1:-release}
case "$config" in
  release) flags=(-DVERDLES_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    flags=(-DVERDLES_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DVERDLES_BUILD_BENCHMARKS=OFF) ;;
  *) echo "usage: $0 [release|asan]" >&2; exit 2 ;;
esac
jobs=${VERDLES_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B "build/$config" "${flags[@]}" >/dev/null
cmake --build "build/$config" -j "$jobs"
