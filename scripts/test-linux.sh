#!/usr/bin/env bash
# Linux build (warnings are errors here) and every CTest test of it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/linux
. scripts/build-configs.sh
configure_linux "$build"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300
