#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the
# host simulator on its built-in default session against the freshly built
# library. Further arguments go to verdles-host, e.g.
#   scripts/run.sh --verbose --diagram session.svg
# Installing and building report on standard error, so that standard output
# carries only the tool's trace (or its JSON Lines with --json).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >&2
scripts/build.sh release >&2
exec build/release/tools/verdles-host build/release/libVerdlesPanel.so "$@"
