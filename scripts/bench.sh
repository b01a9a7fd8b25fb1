#!/usr/bin/env bash
# Builds the release configuration and runs every benchmark, printing each
# "<Case>_<Ours>" time as a ratio of its "<Case>_<Baseline>" from the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release >/dev/null
for bench in build/release/bench/*_bench; do
  echo "== $(basename "$bench") =="
  "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
           --benchmark_format=csv 2>/dev/null |
    awk -F, '/_median"?,/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); t[$1] = $3; print $1 ": " $3 " ns" }
             END { for (k in t) { split(k, p, "_"); base = p[1] "_" p[2] "_Libxml2Direct";
                     if (k != base && (base in t)) printf "ratio %s / %s = %.2f\n", k, base, t[k] / t[base] } }'
done
