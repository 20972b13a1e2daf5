#!/usr/bin/env bash
# Runs the release tree's suite (all but the soak runs) again and again on
# two cores that two busy loops keep loaded, and stops at the first failure:
# how a 2-core CI machine under load sees it.
#   tools/stress_suite.sh [RUNS] [BUILD]     default 20 runs of build/
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
build=${2:-build}
cores=${STRESS_CORES:-0,1}
[ -f "$build/CTestTestfile.cmake" ] || { echo "stress_suite.sh: no test tree in $build (run tools/test.sh first)" >&2; exit 2; }

burners=()
stop_burners() { for p in "${burners[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap stop_burners EXIT
for _ in 1 2; do taskset -c "$cores" sh -c 'while :; do :; done' & burners+=($!); done

log=$(mktemp -d)/stress
for run in $(seq "$runs"); do
  if (cd "$build" && taskset -c "$cores" ctest -j2 -LE soak --output-on-failure > "$log-$run.txt" 2>&1); then
    echo "run $run of $runs: $(grep -E 'tests passed' "$log-$run.txt")"
  else
    echo "run $run of $runs FAILED; its log: $log-$run.txt"
    grep -E '\*\*\*Failed|Timeout|Exception' "$log-$run.txt" || true
    exit 1
  fi
done
echo "$runs runs in a row passed on cores $cores, kept busy"
