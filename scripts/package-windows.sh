#!/usr/bin/env bash
# The release zip for Windows users, zyl_run-<version>-windows-x64.zip (the
# version is project()'s in CMakeLists.txt; the contents are listed in
# cmake/windows-package.cmake), cross-built with mingw-w64:
#
#   scripts/package-windows.sh [BUILD_DIR]
#
# Without BUILD_DIR it makes a Release build in build/windows-release, with
# the Dear ImGui and GLFW sources found as scripts/gui-source-args.sh says.
# With one, it packs that configured Windows build of the window as it is
# (scripts/test-windows-gui.sh packs the build it has just tested). Prints
# the zip's path; cpack's own lines go to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-}"
if [ -z "$build" ]; then
  build=build/windows-release
  . scripts/gui-source-args.sh
  gui_source_args || { echo "package-windows: no Dear ImGui / GLFW sources" >&2; exit 1; }
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZYL_BUILD_GUI=ON "${gui_cmake_args[@]}" >&2
fi
if [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "package-windows: $build is no configured Windows build of the window (-DZYL_BUILD_GUI=ON)" >&2
  exit 1
fi
cmake --build "$build" --target zyl_run zyl_run_check zyl_run_import >&2
out="$(realpath "$build")/package"
rm -rf "$out"
(cd "$build" && cpack --config CPackConfig.cmake -B "$out" >&2)
zip=("$out"/zyl_run-*-windows-x64.zip)
[ -f "${zip[0]}" ] || { echo "package-windows: cpack made no zip in $out" >&2; exit 1; }
echo "${zip[0]}"
