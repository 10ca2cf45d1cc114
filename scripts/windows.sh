#!/usr/bin/env bash
# The Windows build, from Debian: installs the mingw-w64 cross compiler, Wine
# and GoogleTest's sources when missing, cross-builds rostrix.exe and the test
# suite into build-windows/ and runs the whole suite under Wine.
# scripts/release.sh packs rostrix.exe into the release zip.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ROSTRIX_JOBS:-$(nproc)}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64)
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
[ -e /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
command -v localedef >/dev/null && [ -e /usr/share/i18n/locales/ja_JP ] || need+=(locales)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# Wine keeps its Windows (registry, C: drive) in a prefix; a throwaway one is
# made here and removed at the end. Its first start prints set-up notes on
# standard error, so it is started once before any test compares that.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/rostrix-wine-XXXXXX")
export WINEPREFIX WINEDEBUG=-all
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
# Under set -e a failing command in the trap would become the script's exit
# status: a wineserver that has already gone makes -k fail.
trap '"$wineserver" -k >/dev/null 2>&1 || true; "$wineserver" -w >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT

# Wine takes the ANSI code page from the Unix locale: under a Japanese one it
# is 932, so Shift_JIS paths reach the program as on a Japanese Windows. The
# locale is compiled into the build directory; the system's stays as it is.
mkdir -p build-windows/locale
[ -d build-windows/locale/ja_JP.UTF-8 ] || localedef -i ja_JP -f UTF-8 build-windows/locale/ja_JP.UTF-8
japanese=(env -u LC_ALL LOCPATH="$PWD/build-windows/locale" LC_CTYPE=ja_JP.UTF-8)

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DROSTRIX_WERROR=ON -DROSTRIX_GTEST_SOURCE_DIR=/usr/src/googletest
"$wine" wineboot --init >/dev/null 2>&1
cmake --build build-windows -j"$jobs"
"$wine" build-windows/rostrix.exe -v >/dev/null 2>&1
# The suite is one test: its summary (the "[  PASSED  ]" line) is shown.
"${japanese[@]}" ctest --test-dir build-windows --output-on-failure -V | grep -v '^[0-9]*: Test command:'
