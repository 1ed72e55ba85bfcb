#!/usr/bin/env bash
# Linux build (warnings are errors here) and every CTest test of it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/linux
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZYL_BUILD_BENCHMARKS=ON \
  -DCMAKE_CXX_FLAGS="-Werror" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300
