#!/usr/bin/env bash
# The whole launcher as a Windows program (window included), cross-built with
# mingw-w64 and run under Wine: the headless screen and frame-cycle tests,
# the configuration corpus through zyl_run_check.exe, the end-to-end scenarios
# of tests/e2e inside Xvfb, and the window's size at 144 dpi.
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

# Xvfb on the first free display of $displays: sets xvfb_pid and xvfb_display.
xvfb_pid="" xvfb_display=""
start_xvfb() {
  local n
  for n in $(seq "${displays%-*}" "${displays#*-}"); do
    { [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; } && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      DISPLAY=":$n" xwininfo -root >/dev/null 2>&1 && { xvfb_display=":$n"; return 0; }
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$xvfb_pid" 2>/dev/null || true   # lost a race for this number: try the next
  done
  xvfb_pid=""
  echo "test-windows-gui: no free X display in $displays" >&2
  exit 1
}
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=""
}

cleanup() {
  cmake/wine-session.sh stop || true
  stop_xvfb
  rm -rf "$wine_root"
}
trap cleanup EXIT

# A Wine session (persistent server, services booted) per display: each start
# then costs well under a second. It boots with the display set: a desktop
# process booted without one could never show a window, and one left from an
# earlier display would make windows on a gone X server.
session_start="wineserver -p >/dev/null 2>&1 </dev/null && wine cmd /c exit >>'$log' 2>&1 </dev/null"
session_stop="wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; true"
start_session() {
  start_xvfb
  DISPLAY="$xvfb_display" sh -c "$session_start"
}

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

# Headless session first: the build runs the test programs to list their tests.
cmake/wine-session.sh start
start=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZYL_BUILD_GUI=ON "${source_args[@]}" >/dev/null
gui_tests=(tests/screens/zyl_screens_test.exe tests/main/zyl_app_test.exe)
cmake --build "$build" --target zyl_run zyl_run_check zyl_screens_test zyl_app_test
# The scenarios' argument recorder (a tool and the Steam client in disguise).
recorder="$build/e2e/arg_recorder_win.exe"
mkdir -p "$build/e2e"
x86_64-w64-mingw32-gcc-posix -municode -static -O2 -Wall -Wextra -Werror \
  tests/e2e/arg_recorder_win.c -o "$recorder"
echo "  built in $((SECONDS - start)) s"

status=0
echo "== screens and frame cycle (Dear ImGui built from source), under Wine"
for t in "${gui_tests[@]}"; do
  out="$wine_root/$(basename "$t").out"
  if cmake/wine-run.sh "$build/$t" >"$out" 2>&1; then
    echo "  $t: $(grep -E '^\[  (PASSED|SKIPPED) +\] [0-9]+ test' "$out" | tr -s ' ' | paste -sd ' ' -)"
  else
    cat "$out"; echo "  $t FAILED" >&2; status=1
  fi
done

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
cmake/wine-session.sh stop   # each test display gets a session of its own

echo "== end-to-end scenarios, zyl_run.exe under Wine"
start=$SECONDS
# Title, focus, decorations and always-on-top are checked on Linux only: in
# Wine's virtual desktop no window manager reports them (nor does Wine
# composite, so the transparent surface shows opaque). The row colours too:
# Wine has no Segoe UI, and the built-in font leaves too few pixels in a
# row's colour for that test's count.
ZYL_E2E_DISPLAYS="$displays" ZYL_E2E_WIN_RECORDER="$(realpath "$recorder")" python3 tests/e2e/test_e2e.py \
  --exe "$build/src/main/zyl_run.exe" --runner wine --target windows --wm none \
  --setup "$session_start" --teardown "$session_stop" \
  Exit Launch ConfigErrors Window.test_size_and_position Window.test_panel_pixels OddSizes \
  || status=1
echo "  end-to-end: $((SECONDS - start)) s"

echo "== high DPI: sizes in points become pixels at 144 dpi"
# 1.5 pixels per point: a 400x100-point window is 600 pixels wide; the menu
# (4 rows of 20 + 10 points, padding 10) makes it 270 high; it is centred for
# its initial 600x150 pixels on the 1280x800 desktop.
start=$SECONDS
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >>"$log" 2>&1
cmake/wine-session.sh stop   # Wine reads the resolution when a session starts
start_session
dpi="$wine_root/dpi"
mkdir -p "$dpi"
cp "$build/src/main/zyl_run.exe" "$dpi/"
printf '%s\n' '{"run_items": {"tools": [], "games": [], "workspaces": []},' \
  ' "settings": {"visuals": {' \
  '   "colors": {"background": [30, 60, 150], "text": [240, 200, 40], "selected": [255, 80, 80],' \
  '              "available": [80, 220, 120], "missing": [150, 150, 150]},' \
  '   "sizes": {"window_width": 400, "window_height": 100, "heading_font_size": 24,' \
  '             "item_font_size": 20, "spacing": 10, "padding": 10}},' \
  '  "paths": {"steam": "C:\\nowhere\\steam.exe"}}}' >"$dpi/config_zyl_run.json"
DISPLAY="$xvfb_display" wine "$dpi/zyl_run.exe" >"$dpi/stdout" 2>"$dpi/stderr" &
launcher=$!
want="340 325 600 270" got="" win=""
for _ in $(seq 150); do
  win=$(DISPLAY="$xvfb_display" xdotool search --onlyvisible --name '^zyl_run GUI$' 2>/dev/null | head -1) || true
  if [ -n "$win" ]; then
    got=$(DISPLAY="$xvfb_display" xwininfo -id "$win" 2>/dev/null |
          awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF}
               END{print x, y, w, h}') || true
    [ "$got" = "$want" ] && break
  fi
  sleep 0.1
done
if [ -n "$win" ]; then
  DISPLAY="$xvfb_display" xdotool keydown Escape sleep 0.05 keyup Escape || true
fi
for _ in $(seq 100); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.1; done
rc=0
if kill -0 "$launcher" 2>/dev/null; then
  kill "$launcher"; wait "$launcher" 2>/dev/null || true; rc="none (still running)"
else
  wait "$launcher" || rc=$?
fi
if [ "$got" = "$want" ] && [ "$rc" = 0 ]; then
  echo "  ok: window x y w h = $got, exit status 0 ($((SECONDS - start)) s)"
else
  echo "  FAIL: window x y w h = '$got', want '$want'; exit status $rc; stderr:" >&2
  cat "$dpi/stderr" >&2
  status=1
fi
stop_xvfb

if [ $status -eq 0 ]; then
  echo "test-windows-gui: passed"
else
  echo "test-windows-gui: FAILED" >&2
fi
exit $status
