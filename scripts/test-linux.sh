#!/usr/bin/env bash
# Linux build (warnings are errors here) and every CTest test of it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/linux
# Dear ImGui is compiled from its sources, taken from Debian's source package.
sources="$(bash scripts/gui-sources.sh)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZYL_BUILD_BENCHMARKS=ON \
  -DCMAKE_CXX_FLAGS="-Werror" -DFETCHCONTENT_SOURCE_DIR_IMGUI="$sources/imgui-1.86" \
  -DFETCHCONTENT_SOURCE_DIR_HARFBUZZ="$sources/harfbuzz-6.0.0" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300
