#!/usr/bin/env bash
# The whole launcher as a Windows program (window included), cross-built with
# mingw-w64 and driven under Wine inside Xvfb: the end-to-end scenarios of
# tests/e2e, then the configuration corpus through zyl_run_check.exe.
#
# The window needs the Dear ImGui 1.86 and GLFW 3.3.8 sources. Without a
# network they must be on disk; name them with either
#   ZYL_WIN_SOURCES=DIR   (holding imgui-1.86/ and glfw-3.3.8/), or
#   FETCHCONTENT_SOURCE_DIR_IMGUI=... FETCHCONTENT_SOURCE_DIR_GLFW=...
# ZYL_WIN_FETCH=1 lets CMake download the pinned archives instead.
# With none of these the step is skipped (and says so).
set -euo pipefail
cd "$(dirname "$0")/.."
exec </dev/null   # Wine misuses a closed standard input

imgui_src="${FETCHCONTENT_SOURCE_DIR_IMGUI:-}"
glfw_src="${FETCHCONTENT_SOURCE_DIR_GLFW:-}"
if [ -n "${ZYL_WIN_SOURCES:-}" ]; then
  imgui_src="${imgui_src:-$ZYL_WIN_SOURCES/imgui-1.86}"
  glfw_src="${glfw_src:-$ZYL_WIN_SOURCES/glfw-3.3.8}"
fi
source_args=()
if [ -f "$imgui_src/imgui.h" ] && [ -f "$glfw_src/CMakeLists.txt" ]; then
  source_args=(-DFETCHCONTENT_SOURCE_DIR_IMGUI="$(realpath "$imgui_src")"
               -DFETCHCONTENT_SOURCE_DIR_GLFW="$(realpath "$glfw_src")")
elif [ "${ZYL_WIN_FETCH:-0}" != 1 ]; then
  echo "test-windows-gui: SKIPPED: no Dear ImGui 1.86 / GLFW 3.3.8 sources" \
       "(set ZYL_WIN_SOURCES=DIR with imgui-1.86/ and glfw-3.3.8/, or ZYL_WIN_FETCH=1 to download)"
  exit 0
fi

for tool in x86_64-w64-mingw32-g++-posix wine wineserver Xvfb xdotool xprop xwininfo import python3; do
  command -v "$tool" >/dev/null || { echo "test-windows-gui: $tool is missing (scripts/deps.sh test)" >&2; exit 1; }
done

build="${ZYL_WIN_GUI_BUILD:-build/windows-gui}"
displays=90-95   # X displays of this step; the Linux end-to-end tests use 80-89
wine_root="$(mktemp -d)"
export WINEPREFIX="$wine_root/prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
log="$wine_root/wine.log"
boot_xvfb=""
cleanup() {
  cmake/wine-session.sh stop || true
  if [ -n "$boot_xvfb" ]; then kill "$boot_xvfb" 2>/dev/null || true; fi
  rm -rf "$wine_root"
}
trap cleanup EXIT

# The prefix, with Wine's virtual desktop as the default desktop: its windows
# get the keyboard focus without a click and close at once (a bare Xvfb has
# no window manager to do either).
echo "Creating a Wine prefix in $WINEPREFIX"
start=$SECONDS
wineboot -i >"$log" 2>&1
wineserver -w
[ -f "$WINEPREFIX/.update-timestamp" ] || { echo "test-windows-gui: no Wine prefix, see:" >&2; cat "$log" >&2; exit 1; }
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >>"$log" 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x800 /f >>"$log" 2>&1
wineserver -w
echo "  prefix ready in $((SECONDS - start)) s"

start=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZYL_BUILD_GUI=ON "${source_args[@]}" >/dev/null
cmake --build "$build" --target zyl_run zyl_run_check
echo "  built in $((SECONDS - start)) s"

# One Wine session for every run (each start then costs well under a second).
# Its services boot on a display of their own: the desktop process of a
# session booted without one could never show a window. That display is gone
# before the tests, and with it that desktop process; each test display gets
# a fresh one from the first launcher on it.
boot_display=""
for n in $(seq "${displays%-*}" "${displays#*-}"); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  boot_xvfb=$!
  for _ in $(seq 100); do
    DISPLAY=":$n" xwininfo -root >/dev/null 2>&1 && { boot_display=":$n"; break; }
    kill -0 "$boot_xvfb" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$boot_display" ] && break
  kill "$boot_xvfb" 2>/dev/null || true; boot_xvfb=""
done
[ -n "$boot_display" ] || { echo "test-windows-gui: no free X display in $displays" >&2; exit 1; }
wineserver -p >/dev/null 2>&1
DISPLAY="$boot_display" wine cmd /c exit >>"$log" 2>&1
kill "$boot_xvfb"; wait "$boot_xvfb" 2>/dev/null || true; boot_xvfb=""

status=0
echo "== end-to-end scenarios, zyl_run.exe under Wine"
start=$SECONDS
# Always-on-top, decorations and transparency are the Linux run's: Wine's
# virtual desktop has no window manager to report them, and Wine no composition.
ZYL_E2E_DISPLAYS="$displays" python3 tests/e2e/test_e2e.py \
  --exe "$build/src/main/zyl_run.exe" --runner wine --target windows --wm none \
  Exit Launch ConfigErrors Window.test_size_and_position Window.test_panel_pixels OddSizes || status=1
echo "  end-to-end: $((SECONDS - start)) s"

echo "== configuration corpus, zyl_run_check.exe under Wine"
start=$SECONDS
rc=0
python3 tests/config/run_cases.py ../shared/config-cases cmake/wine-run.sh "$build/src/check/zyl_run_check.exe" || rc=$?
case $rc in
  0) ;;
  77) echo "  (skipped: no ../shared/config-cases)" ;;
  *) status=1 ;;
esac
echo "  corpus: $((SECONDS - start)) s"

[ $status -eq 0 ] && echo "test-windows-gui: passed" || echo "test-windows-gui: FAILED" >&2
exit $status
