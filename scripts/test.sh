#!/usr/bin/env bash
# Builds and runs every test twice: a normal build with g++, and a build with
# clang under AddressSanitizer + UndefinedBehaviorSanitizer (leaks included).
# Both builds treat warnings as errors. The normal build's suite also runs
# under valgrind. Then the fuzz targets replay their corpora and fuzz briefly
# (scripts/fuzz.sh). Then the offline page and its browser tests
# (scripts/web.sh), and the Windows build under Wine (scripts/windows.sh).
# Last, the release files are packed twice from these builds, which must give
# the same bytes (scripts/release.sh --repack).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROSTRIX_WERROR=ON -DROSTRIX_TESTS=ON \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DROSTRIX_WERROR=ON -DROSTRIX_TESTS=ON -DROSTRIX_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# The normal build's suite once more under valgrind's memcheck (a few seconds).
valgrind --quiet --error-exitcode=1 --leak-check=full build/tests/rostrix_tests --gtest_brief=1

# The fuzz targets: each replays its corpus, then fuzzes for 10 seconds (a
# check that nothing shallow broke; scripts/fuzz.sh 600 fuzzes for real).
scripts/fuzz.sh 10

# The offline page: built with Emscripten and tested in headless Chromium
# and in headless Firefox
# against this build's rostrix (scripts/web.sh installs what it lacks).
ROSTRIX_NATIVE_DIR="$PWD/build" scripts/web.sh

# The Windows build: rostrix.exe and the whole suite cross-built with
# mingw-w64 and run under Wine (scripts/windows.sh installs what it lacks).
scripts/windows.sh

# The release files, packed twice from the builds above: the same bytes, and
# what each holds (a few seconds; scripts/release.sh builds them from scratch).
scripts/release.sh --repack build build-windows build-web/rostrix.html
