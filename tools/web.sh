#!/usr/bin/env bash
# The browser edition. Installs what is missing (emscripten from Debian;
# for the tests also chromium and npm, and the tests' node packages from
# their lock file), builds the native programs it takes the font table,
# data files and stills from, then build-web/: index.html with the four
# programs, NAME.js and NAME.wasm each (and NAME.wasm.js for a page opened
# from the file).
#   tools/web.sh          build, then serve the page on http://127.0.0.1:PORT/ (PORT default 8000;
#                         tools/web_serve.py: gzip, application/wasm, cache headers)
#   tools/web.sh build    build only (build-web/index.html also opens from the file)
#   tools/web.sh test     build, then run the browser tests in headless Chromium
set -euo pipefail
cd "$(dirname "$0")/.."
action=${1:-serve}
case "$action" in
  serve|build|test) ;;
  *) . tools/nearest_name.sh
     echo "web.sh: unknown action '$action'$(did_you_mean "$action" serve build test) (serve, build or test)" >&2
     exit 2;;
esac
# serve and build install what building the page needs; test adds the
# browser tests' Chromium and npm.
if [ "$action" = test ]; then tools/deps.sh web-test; else tools/deps.sh web; fi
# emscripten's optimizer needs acorn, which Debian keeps here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=${JOBS:-$(nproc)}

# A new native tree builds only the programs (no test libraries needed); a
# tree that tools/test.sh configured keeps its tests.
testing=()
[ -f build/CMakeCache.txt ] || testing=(-DBUILD_TESTING=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${testing[@]}" >/dev/null
cmake --build build -j"$jobs" --target brenna quillo dorvex talpin make_icon
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DSUITE_NATIVE_BUILD="$PWD/build" >/dev/null
cmake --build build-web -j"$jobs"

case "$action" in
  build)
    echo "built build-web/index.html" ;;
  test)
    if [ ! -d tests/web/node_modules ] || [ tests/web/package-lock.json -nt tests/web/node_modules ]; then
      (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    fi
    node tests/web/browser_test.mjs build-web build tests/recordings/golden ;;
  serve)
    port=${PORT:-8000}
    echo "serving build-web on http://127.0.0.1:$port/ (Ctrl+C ends)"
    exec python3 tools/web_serve.py build-web "$port" ;;
esac
