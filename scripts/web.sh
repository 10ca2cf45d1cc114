#!/usr/bin/env bash
# Builds the offline page, build-web/rostrix.html (the tool compiled to
# WebAssembly with Emscripten, and the page's modules bundled by esbuild, in
# one HTML file), checks the modules' types (tsc) and lint (ESLint), and runs
# the page's tests in headless Chromium and headless Firefox (one ctest entry
# for each engine), comparing the page with the native rostrix. Installs what
# it lacks: emscripten, chromium and firefox-esr from Debian (as root);
# fonts-ipafont-gothic for Japanese names in screenshots;
# esbuild, TypeScript, ESLint, axe-core and the test driver from
# web/package-lock.json with npm.
#
# Usage: scripts/web.sh [--no-test | --bench]
#   --no-test  build the page only
#   --bench    build it, then measure the page with 100 and 1,000 saves (web/bench.js):
#              the floor (reading them alone), all open, the first screen, the
#              worst interaction and the renderer's memory
# ROSTRIX_NATIVE_DIR names the native build to compare with (default: build/,
# made here with rostrix and the sample saves when it lacks them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-test}
native=${ROSTRIX_NATIVE_DIR:-$root/build}
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

need=()
command -v emcc >/dev/null || need+=(emscripten)
command -v chromium >/dev/null || need+=(chromium)
command -v firefox-esr >/dev/null || need+=(firefox-esr)
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
# A Japanese font, so that the screenshots the tests leave draw the names.
[ -e /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf ] || need+=(fonts-ipafont-gothic)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "web.sh: missing ${need[*]}; install them (apt-get install ${need[*]}) or run as root" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
fi

# Debian's Emscripten finds its own Node modules only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

if [ ! -x "$native/rostrix" ] || [ ! -d "$native/samples" ]; then
  cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROSTRIX_WERROR=ON \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
  cmake --build "$native" -j"$jobs" --target rostrix samples >/dev/null
fi

if [ ! -f "$root/web/node_modules/.package-lock.json" ] \
   || [ "$root/web/package-lock.json" -nt "$root/web/node_modules/.package-lock.json" ]; then
  (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error)
fi

emcmake cmake -S "$root" -B "$root/build-web" -DCMAKE_BUILD_TYPE=MinSizeRel -DROSTRIX_WERROR=ON \
  -DROSTRIX_NATIVE_DIR="$native" >/dev/null
cmake --build "$root/build-web" -j"$jobs"

size=$(stat -c %s "$root/build-web/rostrix.html")
echo "web.sh: build-web/rostrix.html is $size bytes"
[ "$mode" = --no-test ] && exit 0

if [ "$mode" = --bench ]; then
  ROSTRIX_PAGE="$root/build-web/rostrix.html" ROSTRIX_SAMPLES="$native/samples" node "$root/web/bench.js"
  exit 0
fi
# The modules' types and lint: an error here fails the check before any
# browser starts.
(cd "$root/web" && npx --no-install tsc --noEmit --checkJs --strict -p tsconfig.json && npx --no-install eslint)
echo "web.sh: tsc and ESLint found no error"
ctest --test-dir "$root/build-web" --output-on-failure
