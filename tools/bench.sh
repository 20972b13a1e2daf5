#!/usr/bin/env bash
# Builds the benchmarks (the CMake target `bench`, Release) and prints one
# table: each program's timedemo (--bench, on its own flight) with its
# drawing against the stores of its changed bytes and a cold memset of the page, its
# showing against a memset and a memcpy of the 32-bit frame, its start-up,
# then the hot routines on inputs recorded from real frames.
#
#   tools/bench.sh [BUILD_DIR]        (default build-bench; BENCH_FRAMES=N, default 3000)
#
# Numbers depend on the machine and on what else runs on it: the ratios,
# measured side by side in the same run, travel better than the times.
# Nothing here fails on a time; the exit status says only whether it ran.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
frames=${BENCH_FRAMES:-3000}
tools/deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for program in brenna quillo dorvex talpin; do
  "$build/$program" --bench "$frames" >"$out/$program.line"
done
"$build/bench_startup" --benchmark_format=csv --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null >"$out/startup.csv"
"$build/bench_routines" --benchmark_format=csv --benchmark_min_time=0.3 2>/dev/null >"$out/routines.csv"

echo "| what | median | p99 | ratio | goal | met |"
echo "| --- | ---: | ---: | ---: | --- | --- |"
for program in brenna quillo dorvex talpin; do
  # key=value pairs of the timedemo line, then the start-up medians in ms
  # (in the process, and from exec).
  startup=$(awk -F, -v n="\"start_up/${program}_median\"" '$1 == n { print $3 }' "$out/startup.csv")
  from_exec=$(awk -F, -v n="\"start_up_from_exec/${program}_median\"" '$1 == n { print $3 }' "$out/startup.csv")
  awk -v p="$program" -v startup="$startup" -v from_exec="$from_exec" '
    {
      for (i = 3; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
      printf "| %s drawing (%s fps) | %.1f us | %.1f us | %.2f x stores of its changed bytes, %.2f x cold page memset | <= 1.3 x its changed bytes | %s |\n",
        p, v["fps"], v["draw_us_median"], v["draw_us_p99"], v["changed_ratio"], v["page_ratio"],
        (v["changed_ratio"] <= 1.3 ? "yes" : "no")
      printf "| %s showing | %.1f us | %.1f us | %.2f x frame memset, %.2f x memcpy | <= 1.5 x frame memset | %s |\n",
        p, v["show_us_median"], v["show_us_p99"], v["show_write_ratio"], v["show_ratio"],
        (v["show_write_ratio"] <= 1.5 ? "yes" : "no")
      goal = (p == "dorvex") ? 20 : 5
      printf "| %s start-up | %.2f ms | | | <= %d ms | %s |\n", p, startup, goal, (startup <= goal ? "yes" : "no")
      printf "| %s from exec to its first frame | %.2f ms | | | < 3 ms | %s |\n", p, from_exec, (from_exec < 3 ? "yes" : "no")
    }' "$out/$program.line"
done
# Routine rows: name, real time per call, what one call covers.
awk -F, 'NR > 1 { gsub(/"/, "", $1); gsub(/"/, "", $8); what = $8 == "" ? $1 : $1 " (" $8 ")"
                  printf "| %s | %.1f %s | | | | |\n", what, $3, $5 }' "$out/routines.csv"
echo
echo "frames=$frames, $(nproc) cores, $(uname -m); reproduce: tools/bench.sh $build"
