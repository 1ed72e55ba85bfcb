# The CMake configurations of the test scripts' build folders, written once:
# a script that needs one program from such a folder configures it as the
# test scripts do, so neither makes the other rebuild everything.
# Sourced by bash from the repository's top:  . scripts/build-configs.sh

# configure_linux BUILD: the Linux build of scripts/test-linux.sh (warnings
# are errors, benchmarks included). Dear ImGui and HarfBuzz are compiled from
# their sources, taken from Debian's source packages.
configure_linux() {
  local sources
  sources="$(bash scripts/gui-sources.sh)"
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZYL_BUILD_BENCHMARKS=ON \
    -DCMAKE_CXX_FLAGS="-Werror" -DFETCHCONTENT_SOURCE_DIR_IMGUI="$sources/imgui-1.86" \
    -DFETCHCONTENT_SOURCE_DIR_HARFBUZZ="$sources/harfbuzz-6.0.0" >/dev/null
}

# configure_windows_gui BUILD: the Windows program of scripts/test-windows-gui.sh,
# cross-built with mingw-w64; the sources as gui_source_args
# (scripts/gui-source-args.sh) found them, in gui_cmake_args.
configure_windows_gui() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZYL_BUILD_GUI=ON "${gui_cmake_args[@]}" >/dev/null
}
