#!/usr/bin/env bash
# What the hostile input shapes cost against a plain input of the same size:
# instructions counted by callgrind (deterministic) at 1 MiB and 4 MiB, and
# CPU time at 1 MiB. Fails when a shape costs more than 10 times the plain
# input at 1 MiB, or more than 5 times as much at four times the size.
#   scripts/shape-costs.sh [SHAPE...]     (default: every shape)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh release >/dev/null
cmake --build build/release --target shape-cost -j "${VERDLES_JOBS:-2}" >/dev/null
tool=build/release/bench/shape-cost
small=$((1024 * 1024))
large=$((4 * small))

# Instructions spent reading (input generation and start-up left out).
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    --toggle-collect='*readXml*' --toggle-collect='*compose*' "$tool" "$1" "$2" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

baseline() {
  case "$1" in
    combining-marks|plain-text) echo plain-text ;;
    *) echo plain-xml ;;
  esac
}

if [ $# -gt 0 ]; then shapes=("$@"); else mapfile -t shapes < <("$tool" --list); fi
failed=0
printf '%-26s %14s %8s %8s %10s %8s  %s\n' shape "instr 1MiB" ratio "x4 cost" "cpu 1MiB" "cpu ratio" result
for shape in "${shapes[@]}"; do
  plain=$(baseline "$shape")
  [ "$shape" = "$plain" ] && continue
  at1=$(instructions "$shape" $small)
  at4=$(instructions "$shape" $large)
  plain1=$(instructions "$plain" $small)
  read -r cpu result < <("$tool" --time "$shape" $small)
  read -r plainCpu _ < <("$tool" --time "$plain" $small)
  verdict=$(awk -v a="$at1" -v b="$at4" -v p="$plain1" -v c="$cpu" -v pc="$plainCpu" 'BEGIN {
    r = a / p; g = b / a; cr = c / (pc > 0 ? pc : 1e-9);
    printf "%.2f %.2f %.2f %s", r, g, cr, (r <= 10 && g <= 5) ? "ok" : "TOO DEAR" }')
  read -r ratio growth cpuRatio ok <<<"$verdict"
  printf '%-26s %14s %8s %8s %10s %8s  %s (%s)\n' "$shape" "$at1" "$ratio" "$growth" "$cpu" "$cpuRatio" "$ok" "$result"
  [ "$ok" = ok ] || failed=1
done
exit $failed
