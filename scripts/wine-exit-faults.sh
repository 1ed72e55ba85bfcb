#!/usr/bin/env bash
# Faults at exit under Wine: starts the Windows launcher RUNS times (300 by
# default) in Wine's virtual desktop inside Xvfb, each time starting a tool
# from it, and counts the runs that ended in an unhandled exception
# (tests/e2e/exit_faults.py). Not part of scripts/test.sh: 300 runs take
# ten to fifteen minutes.
#
#   scripts/wine-exit-faults.sh [RUNS] [EXE]    (EXE: build/windows-gui/src/main/zyl_run.exe,
#                                                made by scripts/test-windows-gui.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-300}"
exe="${2:-build/windows-gui/src/main/zyl_run.exe}"
[ -f "$exe" ] || { echo "wine-exit-faults: no $exe (build it with scripts/test-windows-gui.sh)" >&2; exit 1; }

wine_root="$(mktemp -d)"
export WINEPREFIX="$wine_root/prefix"
. cmake/wine-env.sh
trap 'wine_session_stop; rm -rf "$wine_root"' EXIT
require_tools wine-exit-faults wine wineserver Xvfb xdotool xwininfo python3
wine_prefix_virtual_desktop
session="$(printf %q "$PWD/cmake/wine-session.sh")"
ZYL_E2E_DISPLAYS=90-95 python3 tests/e2e/exit_faults.py --exe "$exe" --runner wine --target windows --wm none \
  --setup "$session start \"\$DISPLAY\"" --teardown "$session stop" --runs "$runs"
