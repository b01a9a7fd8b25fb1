#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the
# host simulator on its built-in default session against the freshly built
# library. Further arguments go to verdles-host, e.g.
#   scripts/run.sh --verbose --diagram session.svg
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
exec build/release/tools/verdles-host build/release/libVerdlesPanel.so "$@"
