#!/usr/bin/env bash
# Start-up and idle cost of the Windows program under Wine, beside the same
# floor as run.sh's: an indication only. Wine's own start of a process (its
# loader, ntdll, the DLLs of user32 and OpenGL, the X11 driver) is part of
# both figures, and Wine is not Windows.
#
#   bench/startup/wine.sh [RUNS] [CONFIG]
#
# Builds zyl_run.exe (Release, mingw-w64, as scripts/test-windows-gui.sh
# cross-builds it, in build/bench-wine) and floor.exe from floor.c against the
# GLFW library of that build. Then, under one Xvfb (with openbox, black root)
# and a fresh Wine prefix in /tmp without a virtual desktop (each Windows
# window is an X11 window of its own, named by its title), with a persistent
# wineserver for that display already up, it starts RUNS times each (10 by
# default, or $RUNS), interleaved, through firstframe.c:
#   zyl_run.exe  `wine zyl_run.exe`, with CONFIG beside it (default: the
#                repository's example configuration);
#   floor.exe    `wine floor.exe W H R G B`: the same window, an OpenGL
#                context and one frame cleared to the panel colour.
# As in run.sh: exec -> window mapped and exec -> first frame on screen,
# medians; resident memory 1 s after the first frame; idle CPU over 5 s in one
# extra run. The idle CPU is the program's process only: whatever the
# wineserver spends for it is not counted.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
runs="${1:-${RUNS:-10}}"
config="$(realpath "${2:-$repo/config_zyl_run.json}")"

for tool in Xvfb openbox cc python3 cmake ninja x86_64-w64-mingw32-gcc x86_64-w64-mingw32-g++-posix wine wineserver; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

. "$here/common.sh"
on_own_display -br -- "$@"
started=$SECONDS

# The Windows program, built as the project cross-builds it; no tests (their
# build would run test programs under Wine to list them).
. "$repo/scripts/gui-source-args.sh"
gui_source_args || { echo "wine.sh: no Dear ImGui / GLFW / HarfBuzz sources (see above)" >&2; exit 1; }
build="$repo/build/bench-wine"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DZYL_BUILD_GUI=ON "${gui_cmake_args[@]}" >/dev/null
cmake --build "$build" --target zyl_run >/dev/null
glfw_lib="$(find "$build" -name libglfw3.a -print -quit)"
glfw_src="$(sed -n 's/^GLFW_SOURCE_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")"
[ -f "$glfw_lib" ] && [ -f "$glfw_src/include/GLFW/glfw3.h" ] \
  || { echo "wine.sh: no GLFW library or headers in $build" >&2; exit 1; }

work="$(mktemp -d /tmp/zyl-startup-wine.XXXXXX)"
cleanup() {
  # The prefix's Wine processes first, once there is a session to end.
  if declare -F wine_session_stop >/dev/null; then wine_session_stop; fi
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
mkdir "$work/bin"
# The floor as a windowed program (GUI subsystem) like zyl_run.exe, so that
# neither gets a console; static, like the project's programs.
x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -mwindows -o "$work/bin/floor.exe" "$here/floor.c" \
  -I"$glfw_src/include" "$glfw_lib" -lopengl32 -lgdi32 -static
cc -O2 -Wall -Wextra -o "$work/firstframe" "$here/firstframe.c" -lX11
cp "$build/src/main/zyl_run.exe" "$work/bin/zyl_run.exe"
cp "$config" "$work/bin/config_zyl_run.json"
read -r width height bg < <(panel "$work/bin/config_zyl_run.json")
echo "built in $((SECONDS - started)) s" >&2

# A fresh prefix in $work (Wine's defaults: no virtual desktop), then a
# session for this display: wineserver and Wine's services up before the
# first measured start. wine-env.sh unsets DISPLAY (its sessions are asked for
# a display by name), so the display is kept and given back for the runs.
display="$DISPLAY"
export WINEPREFIX="$work/prefix"
. "$repo/cmake/wine-env.sh"
step=$SECONDS
wine_prefix_create
wine_session_start "$display"
export DISPLAY="$display"
echo "prefix and session in $((SECONDS - step)) s" >&2

# firstframe's child execs /usr/bin/wine, a shell script that execs Wine's
# loader (/usr/lib/wine/wine64), which runs the .exe in that same process: the
# PID firstframe reads VmRSS and CPU time from is the program's (its comm is
# zyl_run.exe, and its window's _NET_WM_PID names it), not a launcher.
ff="$work/firstframe"
programs=(zyl_run.exe floor.exe)
start() {  # NAME FIRSTFRAME_OPTION...: one start; prints firstframe's figures
  local name=$1
  shift
  case $name in
    zyl_run.exe) "$ff" --name "zyl_run GUI" --rgb "$bg" "$@" -- wine "$work/bin/zyl_run.exe" ;;
    floor.exe) "$ff" --name "zyl_run GUI" --rgb "$bg" "$@" -- wine "$work/bin/floor.exe" "$width" "$height" ${bg//,/ } ;;
  esac | grep '^map_ms='  # only firstframe's line, should the program print anything
}
measure() {  # NAME IDLE_SECONDS: one run, appends its figures to $work/res-NAME
  start "$1" --idle "$2" >>"$work/res-$1"
  # A settle, as in run.sh: the X server and the wineserver finish with the
  # program just ended before the next one starts.
  sleep 0.3
}

# Warm the caches, Wine's first loads of each program's DLLs among them.
for p in "${programs[@]}"; do start "$p" --settle 0 --timeout 60 >/dev/null; done
measure_interleaved "$runs" "${programs[@]}"

python3 - "$here" "$work" "$(wine --version)" "${programs[@]}" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from summary import print_load, print_table, results
res = results(sys.argv[2], sys.argv[4:])
print()
print("Under %s: an indication only (Wine's own start of a process is in both; Wine is not Windows)" % sys.argv[3])
print_table(res)
ratio = res["zyl_run.exe"]["frame"] / res["floor.exe"]["frame"]
print()
print("start-up zyl_run.exe / floor.exe under Wine = %.2f  (indication only, no bar)" % ratio)
print_load()
PY
echo "took $((SECONDS - started)) s (on the display)" >&2
