#!/usr/bin/env bash
# Windows build of the core and its tests (mingw-w64, static), run under Wine:
# a private temporary prefix, quiet and headless, one Wine session for the
# whole run, and nothing of Wine left afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
exec </dev/null   # Wine misuses a closed standard input

for tool in x86_64-w64-mingw32-g++-posix wine wineserver; do
  command -v "$tool" >/dev/null || { echo "test-windows: $tool is missing (scripts/deps.sh test)" >&2; exit 1; }
done

build=build/windows
wine_root="$(mktemp -d)"
export WINEPREFIX="$wine_root/prefix"
export WINEDEBUG=-all LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  cmake/wine-session.sh stop || true
  rm -rf "$wine_root"
}
trap cleanup EXIT

# Started here, before the build: Wine's services then hold a log file, not a
# test's output pipe (CTest would wait for them).
echo "Starting a Wine session in $WINEPREFIX"
cmake/wine-session.sh start

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300
