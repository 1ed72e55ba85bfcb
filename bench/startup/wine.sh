#!/usr/bin/env bash
# Start-up and idle cost of the Windows program under Wine, beside the same
# floor as run.sh's: an indication only. Wine's own start of a process (its
# loader, ntdll, the DLLs of user32 and OpenGL, the X11 driver) is part of
# both figures, and Wine is not Windows.
#
#   bench/startup/wine.sh [--trace] [RUNS] [CONFIG]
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
#                context and one frame cleared to the panel colour, with
#                GLFW 3.3.8 built from its sources as they are;
#   floor_draw.exe  floor.exe that also draws one textured triangle, as
#                run.sh's floor_draw: the least any drawing adds to a clear;
#   floor_nojoy.exe  floor.exe linked with the launcher's GLFW, which opens
#                no joysticks (cmake/windows-gui.cmake): what that saves any
#                GLFW program.
# As in run.sh: exec -> window mapped and exec -> first frame on screen,
# medians; resident memory 1 s after the first frame; idle CPU over 5 s in one
# extra run. The idle CPU is the program's process only: whatever the
# wineserver spends for it is not counted.
#
# With --trace, zyl_run.exe is built with -DZYL_TRACE_STARTUP=ON
# (build/bench-wine-trace) and, with floor.exe, started RUNS times (5 by
# default) instead: the stages each writes, per thread, as medians in ms from
# the process's creation (timeline.py), beside firstframe.c's figures from
# the exec.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
trace=""
if [ "${1:-}" = --trace ]; then
  trace=1
  shift
fi
runs="${1:-${RUNS:-$([ -n "$trace" ] && echo 5 || echo 10)}}"
config="$(realpath "${2:-$repo/config_zyl_run.json}")"

for tool in Xvfb openbox cc python3 cmake ninja x86_64-w64-mingw32-gcc x86_64-w64-mingw32-g++-posix wine wineserver; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

. "$here/common.sh"
on_own_display -br -- ${trace:+--trace} "$@"
started=$SECONDS

# The Windows program, built as the project cross-builds it; no tests (their
# build would run test programs under Wine to list them).
. "$repo/scripts/gui-source-args.sh"
gui_source_args || { echo "wine.sh: no Dear ImGui / GLFW / HarfBuzz sources (see above)" >&2; exit 1; }
build="$repo/build/bench-wine${trace:+-trace}"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DZYL_BUILD_GUI=ON "${gui_cmake_args[@]}" \
  -DZYL_TRACE_STARTUP="$([ -n "$trace" ] && echo ON || echo OFF)" >/dev/null
cmake --build "$build" --target zyl_run >/dev/null
stock="$build/glfw-stock"  # the floors' GLFW, below
glfw_lib="$(find "$build" -path "$stock" -prune -o -name libglfw3.a -print -quit)"
glfw_src="$(sed -n 's/^GLFW_SOURCE_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")"
[ -f "$glfw_lib" ] && [ -f "$glfw_src/include/GLFW/glfw3.h" ] \
  || { echo "wine.sh: no GLFW library or headers in $build" >&2; exit 1; }

# The floors' GLFW: the same sources, built by GLFW's own build as they are.
cmake -S "$glfw_src" -B "$stock" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DGLFW_BUILD_EXAMPLES=OFF \
  -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF -DGLFW_INSTALL=OFF >/dev/null
cmake --build "$stock" >/dev/null
stock_lib="$stock/src/libglfw3.a"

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
  -I"$glfw_src/include" "$stock_lib" -lopengl32 -lgdi32 -static
x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -mwindows -o "$work/bin/floor_nojoy.exe" "$here/floor.c" \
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
programs=(zyl_run.exe floor.exe floor_draw.exe floor_nojoy.exe)
[ -z "$trace" ] || programs=(zyl_run.exe floor.exe)
start() {  # NAME FIRSTFRAME_OPTION...: one start; prints firstframe's figures
  local name=$1
  shift
  case $name in
    zyl_run.exe) "$ff" --name "zyl_run GUI" --rgb "$bg" "$@" -- wine "$work/bin/zyl_run.exe" ;;
    floor.exe) "$ff" --name "zyl_run GUI" --rgb "$bg" "$@" -- \
                 wine "$work/bin/floor.exe" "$width" "$height" ${bg//,/ } ${trace:+trace} ;;
    floor_nojoy.exe) "$ff" --name "zyl_run GUI" --rgb "$bg" "$@" -- \
                       wine "$work/bin/floor_nojoy.exe" "$width" "$height" ${bg//,/ } ;;
    floor_draw.exe) "$ff" --name "zyl_run GUI" --rgb "$bg" "$@" -- \
                      wine "$work/bin/floor.exe" "$width" "$height" ${bg//,/ } draw ;;
  esac | grep '^map_ms='  # only firstframe's line, should the program print anything
}
measure() {  # NAME IDLE_SECONDS: one run, appends its figures to $work/res-NAME
  # The idle run also keeps the program's memory map, for memory.py.
  local watch=(--idle "$2")
  [ "$2" = 0 ] || watch+=(--smaps "$work/smaps-$1")
  start "$1" "${watch[@]}" >>"$work/res-$1"
  # A settle, as in run.sh: the X server and the wineserver finish with the
  # program just ended before the next one starts.
  sleep 0.3
}

# Warm the caches, Wine's first loads of each program's DLLs among them.
for p in "${programs[@]}"; do start "$p" --settle 0 --timeout 60 >/dev/null 2>&1; done
if [ -n "$trace" ]; then
  # Each start's figures from outside and its stages (standard error), as
  # trace.sh keeps them; Wine's own messages there are no stages.
  for i in $(seq "$runs"); do
    for p in "${programs[@]}"; do
      start "$p" --settle 0.5 >"$work/$p-outside-$i" 2>"$work/$p-inside-$i"
      sleep 0.3
    done
  done
  for p in "${programs[@]}"; do python3 "$here/timeline.py" "$work" "$runs" "$p" creation; done
  echo "took $((SECONDS - started)) s (on the display)" >&2
  exit 0
fi
measure_interleaved "$runs" "${programs[@]}"

python3 - "$here" "$work" "$(wine --version)" "${programs[@]}" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from summary import print_load, print_table, results
res = results(sys.argv[2], sys.argv[4:])
print()
print("Under %s: an indication only (Wine's own start of a process is in both; Wine is not Windows)" % sys.argv[3])
print_table(res)
floor = res["floor.exe"]
print()
print("start-up zyl_run.exe / floor.exe under Wine = %.2f  (indication only; aim <= 1.20)"
      % (res["zyl_run.exe"]["frame"] / floor["frame"]))
print("  floor_draw.exe / floor.exe = %.2f start-up, %+.1f MiB memory"
      % (res["floor_draw.exe"]["frame"] / floor["frame"], res["floor_draw.exe"]["rss"] - floor["rss"]))
nojoy = res["floor_nojoy.exe"]
print("  floor_nojoy.exe / floor.exe = %.2f start-up, %+.1f MiB memory (GLFW's joysticks)"
      % (nojoy["frame"] / floor["frame"], nojoy["rss"] - floor["rss"]))
print("  zyl_run.exe / floor_nojoy.exe (the launcher's GLFW in both) = %.2f start-up, %+.1f MiB memory"
      % (res["zyl_run.exe"]["frame"] / nojoy["frame"], res["zyl_run.exe"]["rss"] - nojoy["rss"]))
print("resident memory zyl_run.exe - floor.exe = %+.1f MiB  (aim <= +20)" % (res["zyl_run.exe"]["rss"] - floor["rss"]))
print("idle CPU zyl_run.exe = %.1f %% of a core  (aim <= 1)" % res["zyl_run.exe"]["idle"])
print_load()
PY
python3 "$here/memory.py" "$work" zyl_run.exe floor_draw.exe floor.exe
echo "took $((SECONDS - started)) s (on the display)" >&2
