#!/usr/bin/env bash
# Sets up what is missing, builds the suite twice (release, and with the
# address and undefined-behaviour sanitizers) and runs every test: the
# release tree without the long soak runs, the sanitizer tree with them.
# Then a short run of every fuzz target (clang, its own tree), and the
# browser edition built and checked in headless Chromium. Each stage starts
# with a heading that gives the time so far and the time the stage before
# took. (The browser tests' count stays the last line, for CI.)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

clock() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
stage_name= stage_start=$SECONDS
stage() {
  local before=
  [ -n "$stage_name" ] && before="; $stage_name took $(clock $((SECONDS - stage_start)))"
  stage_name=$1 stage_start=$SECONDS
  printf '\n== %s (at %s%s)\n' "$stage_name" "$(clock "$SECONDS")" "$before"
}
trap 'status=$?; if [ $status -ne 0 ]; then echo "test.sh: failed in $stage_name at $(clock "$SECONDS") (status $status)" >&2; fi' EXIT

stage install
tools/deps.sh test web-test

stage "release build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$jobs"
stage "release tests"
(cd build && ctest --output-on-failure -j"$jobs" -LE soak)

stage "sanitizer build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build-asan -j"$jobs"
stage "sanitizer tests"
(cd build-asan && ctest --output-on-failure -j"$jobs")

stage "fuzz build"
tools/fuzz.sh build
stage fuzzing
tools/fuzz.sh "${FUZZ_SECONDS:-10}"

stage "browser build"
tools/web.sh build
stage "browser tests"
tools/web.sh test

