# The Dear ImGui 1.86, GLFW 3.3.8 and HarfBuzz 6.0.0 sources for the scripts that build the
# Windows program (test-windows-gui.sh, package-windows.sh). Sourced by bash:
#   . scripts/gui-source-args.sh; gui_source_args || ...
# gui_source_args fills the array gui_cmake_args with the CMake options that
# name the sources, taken from, in this order:
#   ZYL_WIN_SOURCES=DIR             holding imgui-1.86/, glfw-3.3.8/ and harfbuzz-6.0.0/;
#   FETCHCONTENT_SOURCE_DIR_IMGUI=..., _GLFW=... and _HARFBUZZ=...;
#   ZYL_WIN_FETCH=1                 no options: CMake downloads the releases;
#   Debian's source packages        scripts/gui-sources.sh, kept in build/gui-sources.
# It fails, after saying why on standard error, only when none of these gives
# them: no network to Debian's archive (or no apt) and nothing named.

gui_source_args() {
  local imgui_src="${FETCHCONTENT_SOURCE_DIR_IMGUI:-}" glfw_src="${FETCHCONTENT_SOURCE_DIR_GLFW:-}" dir
  local harfbuzz_src="${FETCHCONTENT_SOURCE_DIR_HARFBUZZ:-}"
  if [ -n "${ZYL_WIN_SOURCES:-}" ]; then
    imgui_src="${imgui_src:-$ZYL_WIN_SOURCES/imgui-1.86}"
    glfw_src="${glfw_src:-$ZYL_WIN_SOURCES/glfw-3.3.8}"
    harfbuzz_src="${harfbuzz_src:-$ZYL_WIN_SOURCES/harfbuzz-6.0.0}"
  fi
  gui_cmake_args=()
  if [ -z "$imgui_src$glfw_src" ]; then
    [ "${ZYL_WIN_FETCH:-0}" = 1 ] && return 0
    dir="$(bash "$(dirname "${BASH_SOURCE[0]}")/gui-sources.sh")" || return 1
    imgui_src="$dir/imgui-1.86"
    glfw_src="$dir/glfw-3.3.8"
    harfbuzz_src="$dir/harfbuzz-6.0.0"
  fi
  if [ ! -f "$imgui_src/imgui.h" ] || [ ! -f "$glfw_src/CMakeLists.txt" ] \
     || [ ! -f "$harfbuzz_src/src/harfbuzz.cc" ]; then
    echo "no Dear ImGui 1.86 at '$imgui_src', no GLFW 3.3.8 at '$glfw_src' or no HarfBuzz 6.0.0 at '$harfbuzz_src'" >&2
    return 1
  fi
  gui_cmake_args=(-DFETCHCONTENT_SOURCE_DIR_IMGUI="$(realpath "$imgui_src")"
                  -DFETCHCONTENT_SOURCE_DIR_GLFW="$(realpath "$glfw_src")"
                  -DFETCHCONTENT_SOURCE_DIR_HARFBUZZ="$(realpath "$harfbuzz_src")")
}
