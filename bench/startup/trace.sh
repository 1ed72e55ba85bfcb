#!/usr/bin/env bash
# The start-up timeline of the launcher: when each stage of a start begins
# and ends, on each thread, from the exec.
#
#   bench/startup/trace.sh [RUNS] [CONFIG]
#
# Builds the launcher with -DZYL_TRACE_STARTUP=ON (Release, build/bench-trace),
# which writes its stages to standard error after its third frame, and starts
# it RUNS times (5 by default) under an Xvfb of its own through firstframe.c,
# which gives the exec's moment and, seen from outside, when the window was
# mapped and when its first frame was on screen. The floor of run.sh (floor.c,
# the same window with one cleared frame) is started as often, interleaved,
# and times its own stages alike. Prints, for each program and stage, the
# median of its start and end over the runs, in ms from the exec.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
runs="${1:-5}"
config="$(realpath "${2:-$repo/config_zyl_run.json}")"

. "$here/common.sh"
on_own_display -br -- "$@"
zyl="$(launcher_binary "" bench-trace -DZYL_TRACE_STARTUP=ON)"

work="$(mktemp -d /tmp/zyl-trace.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cc -O2 -Wall -Wextra -o "$work/firstframe" "$here/firstframe.c" -lX11
cc -O2 -Wall -Wextra -o "$work/floor" "$here/floor.c" -lglfw -lGL
mkdir "$work/bin"
cp "$zyl" "$work/bin/zyl_run"
cp "$config" "$work/bin/config_zyl_run.json"
read -r width height bg < <(panel "$config")

start() {  # NAME RUN
  case $1 in
    zyl_run) "$work/firstframe" --name "zyl_run GUI" --rgb "$bg" --settle 0.5 -- "$work/bin/zyl_run" ;;
    floor) "$work/firstframe" --name "zyl_run GUI" --rgb "$bg" --settle 0.5 -- \
             "$work/floor" "$width" "$height" ${bg//,/ } trace ;;
  esac >"$work/$1-outside-$2" 2>"$work/$1-inside-$2"
}
start zyl_run 0; start floor 0  # warm the caches
for i in $(seq "$runs"); do
  start zyl_run "$i"; sleep 0.3
  start floor "$i"; sleep 0.3
done

for program in zyl_run floor; do
  python3 "$here/timeline.py" "$work" "$runs" "$program"
done
