#!/usr/bin/env bash
# Configures the suite with BUILD_TESTING off while GoogleTest and Google
# Benchmark cannot be found, and checks that the four programs are targets
# and no test, benchmark or fuzzer is.
#   check_build_without_testing.sh SOURCE_DIR CMAKE
set -euo pipefail
source_dir=$1 cmake=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vesa-suite-notest.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if ! "$cmake" -S "$source_dir" -B "$scratch" -DBUILD_TESTING=OFF \
     -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$scratch/configure.log" 2>&1; then
  cat "$scratch/configure.log" >&2
  echo "FAIL: configuring without testing still needs a test library" >&2
  exit 1
fi
# CMake names the switches it never read: neither library was looked up.
for library in GTest benchmark; do
  grep -q "^ *CMAKE_DISABLE_FIND_PACKAGE_$library\$" "$scratch/configure.log" ||
    { echo "FAIL: $library is looked up without testing" >&2; exit 1; }
done
targets=$("$cmake" --build "$scratch" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
status=0
for wanted in brenna quillo dorvex talpin; do
  grep -qx "$wanted" <<<"$targets" || { echo "FAIL: no target $wanted" >&2; status=1; }
done
for unwanted in bad_input_tests platform_tests bench_platform bench_brenna; do
  if grep -qx "$unwanted" <<<"$targets"; then echo "FAIL: target $unwanted without testing" >&2; status=1; fi
done
[ -f "$scratch/CTestTestfile.cmake" ] && { echo "FAIL: tests registered without testing" >&2; status=1; }
exit $status
