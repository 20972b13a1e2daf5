#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for
# the given number of seconds (default 10), starting from the seed corpus in
# tests/fuzz/corpus/<target>/. New inputs the fuzzer finds are kept in
# build-fuzz/corpus/<target>/ (never in the source tree); an input that
# breaks a target is written to build-fuzz/artifacts/ and the script fails.
#
#   tools/fuzz.sh 10                   every target, 10 s each (what CI runs)
#   tools/fuzz.sh 600 brenna_raster    one target, ten minutes
#   tools/fuzz.sh build                build every target, run none
#   build-fuzz/fuzz_model_file FILE    replay one input
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true
build_only=false
[ "$seconds" = build ] && build_only=true
all=(model_file table_file input_script options brenna_raster quillo_raster talpin_raster dorvex_horizon machine_image)
chosen=("$@")
[ ${#chosen[@]} -eq 0 ] && chosen=("${all[@]}")
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

# The build shows its progress lines; its whole output goes to build.log.
build() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DFUZZ=ON -DBUILD_TESTING=ON &&
    cmake --build build-fuzz -j"$jobs" --target "${chosen[@]/#/fuzz_}"
}
mkdir -p build-fuzz
if ! build 2>&1 | tee build-fuzz/build.log | { grep --line-buffered -E '^\[ *[0-9]+%\] (Building|Linking)' || true; }; then
  tail -30 build-fuzz/build.log
  echo "fuzz: the targets did not build (build-fuzz/build.log)"
  exit 1
fi
$build_only && { echo "fuzz: built ${#chosen[@]} targets in build-fuzz"; exit 0; }

mkdir -p build-fuzz/artifacts
passed=0 failed=0
for name in "${chosen[@]}"; do
  target=fuzz_$name
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  log=build-fuzz/$target.log
  extra=()
  # The table reader says on standard error what it did with each file.
  [ "$name" = table_file ] && extra+=(-close_fd_mask=2)
  if "build-fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="build-fuzz/artifacts/$name-" "${extra[@]}" \
       "$corpus" "tests/fuzz/corpus/$name" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "fuzz $name: ${runs:-?} executions in ${seconds} s, no fault"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAULT (log: $log; input: build-fuzz/artifacts/$name-*)"
    grep -m5 -E 'check failed|ERROR: |runtime error|SUMMARY' "$log" || tail -20 "$log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
