#!/usr/bin/env bash
# Builds the release configuration and runs every benchmark program
# (bench/*_bench.cpp), then prints ONE table: per case our median time, the
# baseline's, the ratio in time (medians over repetitions of alternating
# rounds of all sides), the ratio in instructions (callgrind over one batch of iterations
# of each side, alternating with the other side as the rounds do), heap
# allocations per unit of work, the outside reference,
# and whether the case's goal is met. Then the checks: benchmarks named
# "<name>/check" that measure one figure (counter "value") against a limit
# (counter "limit"), each printed with met or MISSED.
#   scripts/bench.sh [CASE-REGEX]     e.g. scripts/bench.sh 'record_'
# BENCH_REPETITIONS (default 9) and BENCH_MIN_TIME (seconds per repetition,
# default 0.2) trade time for steadier figures.
set -euo pipefail
cd "$(dirname "$0")/.."
filter=${1:-.}
repetitions=${BENCH_REPETITIONS:-9}
min_time=${BENCH_MIN_TIME:-0.2}
scripts/setup.sh
scripts/build.sh release >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for bench in build/release/bench/*_bench; do
  program=$(basename "$bench")
  "$bench" --cases | awk -F'\t' -v f="$filter" -v p="$program" '$1 ~ f { print p "\t" $0 }' >>"$work/cases"
  grep -q "^$program	" "$work/cases" 2>/dev/null || continue
  "$bench" --benchmark_filter="($filter).*/paired" --benchmark_repetitions="$repetitions" \
           --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
           --benchmark_min_time="$min_time" --benchmark_format=csv 2>/dev/null |
    awk -F, -v p="$program" '
      NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
      { name = $1; gsub(/"/, "", name) }
      name ~ /\/paired_median$/ {
        sub(/\/paired_median$/, "", name)
        print p "\t" name "\t" $col["ours_ns"] "\t" $col["baseline_ns"] "\t" $col["time_ratio"] "\t" \
              $col["ours_allocs"] "\t" $col["baseline_allocs"] "\t" $col["reference_ratio"]
      }
    ' >>"$work/times"
  while IFS=$'\t' read -r prog name _; do
    [ "$prog" = "$program" ] || continue
    for side in ours baseline; do
      out="$work/callgrind.$name.$side"
      batch=$(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
                "$bench" --batch="$name/$side" 2>/dev/null | awk '/^batch / { print $2 }')
      total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out")
      printf '%s\t%s/%s\t%s\n' "$program" "$name" "$side" "$(( total / batch ))" >>"$work/instructions"
    done
  done <"$work/cases"
done

awk -F'\t' '
  FILENAME ~ /times$/        { to[$2] = $3; tb[$2] = $4; rt[$2] = $5; ao[$2] = $6; ab[$2] = $7; rr[$2] = $8; next }
  FILENAME ~ /instructions$/ { ir[$2] = $3; next }
  { n++; name[n] = $2; gt[n] = $3; gi[n] = $4; ga[n] = $5; ref[n] = $6; gr[n] = $7; what[n] = $8 }
  function us(ns) { return ns >= 1e6 ? sprintf("%.2f ms", ns / 1e6) : sprintf("%.2f us", ns / 1e3) }
  function count(x) { return x >= 1e6 ? sprintf("%.2fM", x / 1e6) : x >= 1e4 ? sprintf("%.1fk", x / 1e3) : sprintf("%.4g", x) }
  END {
    printf "%-18s %11s %11s %6s %6s %17s %17s %8s  %-38s %s\n", "case", "ours", "baseline", "time", "instr",
           "instr ours/base", "allocs ours/base", "ref", "goal", "result"
    missed = 0
    for (i = 1; i <= n; i++) {
      c = name[i]
      ri = ir[c "/ours"] / ir[c "/baseline"]
      goal = ""; ok = 1
      if (gt[i] > 0) { goal = sprintf("time,instr <= %.2f", gt[i]); ok = rt[c] <= gt[i] && ri <= gi[i] }
      if (ga[i] >= 0) { goal = goal (goal == "" ? "" : "; ") sprintf("allocs <= %g", ga[i]); ok = ok && ao[c] <= ga[i] }
      if (gr[i] > 0) { goal = goal (goal == "" ? "" : "; ") sprintf("ref <= %.2f", gr[i]); ok = ok && rr[c] <= gr[i] }
      result = goal == "" ? "-" : (ok ? "met" : "MISSED")
      if (result == "MISSED") missed++
      refText = ref[i] == "-" ? "-" : sprintf("%.2f", rr[c])
      printf "%-18s %11s %11s %6.3f %6.3f %8s/%-8s %8s/%-8s %8s  %-38s %s\n", c, us(to[c]), us(tb[c]), rt[c], ri,
             count(ir[c "/ours"]), count(ir[c "/baseline"]), count(ao[c]), count(ab[c]), refText, goal, result
    }
    print ""
    print "time: ours / baseline in time, median over repetitions of alternating rounds (each round runs"
    print "every side of the case for about 50 us, in turn first). instr: ours / baseline in instructions"
    print "(callgrind, per iteration of one batch, the two sides alternating as in the timed rounds);"
    print "instr ours/base: those instruction counts per iteration."
    print "allocs: heap allocations per unit of work (per query for queries_*). ref: ours / the outside"
    print "reference (pugixml) in time."
    for (i = 1; i <= n; i++) printf "  %-18s %s\n", name[i], what[i]
    if (missed > 0) printf "%d goal(s) missed\n", missed
  }
' "$work/times" "$work/instructions" "$work/cases"

# The checks: one figure each against its limit.
for bench in build/release/bench/*_bench; do
  { "$bench" --benchmark_filter="($filter).*/check" --benchmark_format=csv 2>/dev/null || true; } |
    awk -F, '
      NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
      {
        name = $1; gsub(/"/, "", name); sub(/\/check.*$/, "", name)
        v = $col["value"]; l = $col["limit"]
        if (!printed++) print ""
        printf "%-18s %12g < %-10g %s\n", name, v, l, (v < l ? "met" : "MISSED")
      }
    '
done
