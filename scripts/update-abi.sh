#!/usr/bin/env bash
# Writes the ABI baseline of libVerdlesPanel.so.1 (abi/libVerdlesPanel.so.1.abi)
# from a fresh release build, the way the test abi_compatible reads it.
# Run it for a deliberate change of the library's interface and commit the
# result with the change; when the change breaks compatibility (the test says
# so), bump the soname (the project's major version) in the same commit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh release
prefix=build/release/abi-prefix
rm -rf "$prefix"
cmake --install build/release --prefix "$prefix" >/dev/null
cmake -DPREFIX="$PWD/$prefix" -DWORK_DIR="$PWD/build/release/abi-work" \
      -DBASELINE="$PWD/abi/libVerdlesPanel.so.1.abi" -DUPDATE=ON -P tests/install/CheckAbi.cmake
