#!/usr/bin/env bash
# The whole launcher as a Windows program (window included), cross-built with
# mingw-w64 and run under Wine: the headless screen and frame-cycle tests,
# the configuration corpus through zyl_run_check.exe, the end-to-end scenarios
# of tests/e2e inside Xvfb (the window as Win32 itself reports it, its size at
# 144 dpi among them), and the release zip unpacked into a fresh Wine prefix.
#
# The window needs the Dear ImGui 1.86 and GLFW 3.3.8 sources: by default
# Debian's source packages (scripts/gui-sources.sh); see
# scripts/gui-source-args.sh for the other ways. Only where none can be had
# (no network to Debian's archive, no apt) is the step skipped, and it says
# so; with ZYL_WIN_GUI_REQUIRED=1 (CI) that is a failure instead.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/gui-source-args.sh
. scripts/build-configs.sh
if ! gui_source_args; then
  if [ "${ZYL_WIN_GUI_REQUIRED:-0}" = 1 ]; then
    echo "test-windows-gui: FAILED: no Dear ImGui / GLFW sources (see above)" >&2
    exit 1
  fi
  echo "test-windows-gui: SKIPPED: no Dear ImGui 1.86 / GLFW 3.3.8 sources: neither Debian's archive" \
       "nor ZYL_WIN_SOURCES=DIR (imgui-1.86/, glfw-3.3.8/) nor ZYL_WIN_FETCH=1 (download) gave them"
  exit 0
fi

build="${ZYL_WIN_GUI_BUILD:-build/windows-gui}"
# X displays of this step; the Linux end-to-end tests use 80-89.
displays="${ZYL_E2E_DISPLAYS:-90-95}"
. scripts/wine-test-prefix.sh
wine_test_prefix_env
trap 'wine_session_stop; rm -rf "$wine_root"' EXIT
require_tools test-windows-gui x86_64-w64-mingw32-g++-posix wine wineserver Xvfb xdotool xprop xwininfo import python3
wine_test_prefix_create test-windows-gui

# Headless session first: the build runs the test programs to list their tests.
wine_session_start
start=$SECONDS
configure_windows_gui "$build"
gui_tests=(tests/look/zyl_look_test.exe tests/screens/zyl_screens_test.exe tests/main/zyl_app_test.exe)
# With the scenarios' stand-ins: the argument recorder (a tool and the Steam
# client in disguise) and the probe that asks Win32 about the window; the
# glyph runs' printer; and the import's: a shortcut maker (the shell's
# IShellLinkW) and its target.
cmake --build "$build" --target zyl_run zyl_run_check zyl_run_import zyl_look_test zyl_screens_test zyl_app_test \
  arg_recorder_win window_probe_win focus_window_win msaa_client_win uia_client_win shape_runs make_shortcut_win cwd_recorder_win
echo "  built in $((SECONDS - start)) s"

status=0
echo "== fonts (GDI, DirectWrite), screens and frame cycle, under Wine"
for t in "${gui_tests[@]}"; do
  out="$wine_root/$(basename "$t").out"
  if cmake/wine-run.sh "$build/$t" >"$out" 2>&1; then
    echo "  $t: $(grep -E '^\[  (PASSED|SKIPPED) +\] [0-9]+ test' "$out" | tr -s ' ' | paste -sd ' ' -)"
  else
    cat "$out"; echo "  $t FAILED" >&2; status=1
  fi
done

echo "== glyph runs of names in many scripts against hb-shape, under Wine"
python3 tests/look/compare_hb_shape.py tests/look/shaping-names.txt cmake/wine-run.sh "$build/tests/look/shape_runs.exe" \
  || status=1

echo "== configuration corpus, zyl_run_check.exe under Wine"
start=$SECONDS
python3 tests/config/run_cases.py tests/data/config-cases cmake/wine-run.sh "$build/src/check/zyl_run_check.exe" \
  || status=1
echo "  corpus: $((SECONDS - start)) s"
wine_session_stop   # each test display gets a session of its own

echo "== end-to-end scenarios, zyl_run.exe under Wine"
start=$SECONDS
# Each display the harness starts gets a Wine session of its own, booted for
# that display. Title, focus, decorations, always-on-top and the row colours
# are asked of Win32 by the probe: in Wine's virtual desktop no window manager
# keeps X properties for them. HighDpi: the window's size at 144 dpi. Scripts:
# names in many scripts drawn, a pictograph and ideographs typed (its
# built-in font case empties fontconfig, Linux only).
session="$(printf %q "$PWD/cmake/wine-session.sh")"
under_wine=(--exe "$build/src/main/zyl_run.exe" --target windows --wm none
            --setup "$session start \"\$DISPLAY\"" --teardown "$session stop")
ZYL_E2E_DISPLAYS="$displays" ZYL_E2E_WIN_RECORDER="$(realpath "$build/tests/e2e/arg_recorder_win.exe")" \
  ZYL_E2E_WIN_PROBE="$(realpath "$build/tests/e2e/window_probe_win.exe")" python3 tests/e2e/test_e2e.py \
  "${under_wine[@]}" --runner wine Exit Launch ConfigErrors Window OddSizes HighDpi \
  Scripts.test_every_name_is_drawn Scripts.test_typed_pictograph_and_ideographs_find_their_entries \
  || status=1
echo "  end-to-end: $((SECONDS - start)) s"

echo "== screen readers: MSAA and UI Automation clients in another process, zyl_run.exe under Wine"
start=$SECONDS
ZYL_E2E_DISPLAYS="$displays" ZYL_E2E_WIN_MSAA="$(realpath "$build/tests/e2e/msaa_client_win.exe")" \
  ZYL_E2E_WIN_UIA="$(realpath "$build/tests/e2e/uia_client_win.exe")" \
  python3 tests/e2e/test_screen_reader_win.py "${under_wine[@]}" --runner wine || status=1
echo "  screen readers: $((SECONDS - start)) s"

echo "== import, zyl_run_import.exe then zyl_run.exe under Wine"
start=$SECONDS
# A Start-menu shortcut made by IShellLinkW and Steam's folder set with
# wine reg; the importer reads the system, the launcher starts the shortcut.
ZYL_E2E_DISPLAYS="$displays" python3 tests/import/test_import_wine.py "${under_wine[@]}" --runner wine \
  --import-exe "$build/src/import/zyl_run_import.exe" --make-shortcut "$build/tests/import/make_shortcut_win.exe" \
  --recorder "$build/tests/import/cwd_recorder_win.exe" || status=1
echo "  import: $((SECONDS - start)) s"

echo "== type-ahead, zyl_run.exe under Wine"
start=$SECONDS
# Keys typed before the window: Wine runs a new process's own code only about
# half a second after its start, and keys typed before that go to Wine's
# desktop. So the keys are typed once Wine reports the launcher's keyboard
# hook (WINEDEBUG=+hook), about half a second before its window appears.
ZYL_E2E_DISPLAYS="$displays" ZYL_E2E_WIN_PROBE="$(realpath "$build/tests/e2e/window_probe_win.exe")" \
  python3 tests/e2e/test_typeahead.py \
  "${under_wine[@]}" --runner "env WINEDEBUG=+hook wine" || status=1
echo "  type-ahead: $((SECONDS - start)) s"

echo "== one launcher at a time, zyl_run.exe under Wine"
start=$SECONDS
# A start while a launcher is open or starting: no second window, the first
# brought to the front with the keyboard (from another program's window,
# focus_window_win.exe), the keys typed meanwhile in it, in order; a first
# that was killed stops nothing. Keys are typed once Wine reports the later
# start's keyboard hook (the tests set WINEDEBUG=+hook for those starts).
ZYL_E2E_DISPLAYS="$displays" ZYL_E2E_WIN_PROBE="$(realpath "$build/tests/e2e/window_probe_win.exe")" \
  ZYL_E2E_WIN_FOCUS="$(realpath "$build/tests/e2e/focus_window_win.exe")" python3 tests/e2e/test_instance.py \
  "${under_wine[@]}" --runner wine || status=1
echo "  one launcher: $((SECONDS - start)) s"

echo "== the release zip, unpacked into a fresh Wine prefix"
start=$SECONDS
if zip="$(bash scripts/package-windows.sh "$build")"; then
  echo "  $zip"
  ZYL_E2E_DISPLAYS="$displays" python3 tests/e2e/test_package.py --zip "$zip" || status=1
else
  status=1
fi
echo "  package: $((SECONDS - start)) s"

if [ $status -eq 0 ]; then
  echo "test-windows-gui: passed"
else
  echo "test-windows-gui: FAILED" >&2
fi
exit $status
