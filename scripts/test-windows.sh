#!/usr/bin/env bash
# Windows build of the core and its tests (mingw-w64, static), run under Wine:
# a private temporary prefix, quiet and headless (cmake/wine-env.sh), one Wine
# session for the whole run, and nothing of Wine left afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

wine_root="$(mktemp -d)"
export WINEPREFIX="$wine_root/prefix"
. cmake/wine-env.sh
trap 'wine_session_stop; rm -rf "$wine_root"' EXIT
require_tools test-windows x86_64-w64-mingw32-g++-posix wine wineserver

build=build/windows
# Started here, before the build: Wine's services then hold a log file, not a
# test's output pipe (CTest would wait for them).
echo "Starting a Wine session in $WINEPREFIX"
wine_session_start

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300
