#!/usr/bin/env bash
# Sets up what is missing, builds the suite twice (release, and with the
# address and undefined-behaviour sanitizers) and runs every test: the
# release tree without the long soak runs, the sanitizer tree with them.
# Then a short run of every fuzz target (clang, its own tree), and the
# browser edition built and checked in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh test
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" -LE soak)

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs")

tools/fuzz.sh "${FUZZ_SECONDS:-10}"

tools/web.sh test
