#!/usr/bin/env bash
# Start-up and idle cost of the launcher, beside a floor and a reference.
#
#   bench/startup/run.sh [PATH/TO/zyl_run] [RUNS] [CONFIG] [BASELINE]
#
# Under one Xvfb (with openbox, black root) it starts, RUNS times each (10 by
# default), interleaved so load changes hit them all alike:
#   zyl_run   the launcher, with CONFIG beside it (default: the repository's
#             example configuration);
#   zyl_multi the launcher with tests/data/multi-script/config_zyl_run.json
#             (names in many scripts, shaped, with fallback fonts);
#   floor     floor.c: the same window (same hints, same size) with an OpenGL
#             context and one frame cleared to the panel colour, nothing else;
#   floor_draw  floor.c that also draws one textured triangle in its frame,
#             for reference: the least any drawing adds to a clear (on a
#             software OpenGL the driver compiles code for it);
#   rofi      `rofi -dmenu` with two lines of input, for reference only;
#   zyl_held  the launcher again while another client holds the keyboard
#             (grab_holder.c), so its type-ahead grab is refused and retried;
#   baseline  with BASELINE, another build of the launcher (an earlier
#             version) with the same configuration: start-up, memory and idle
#             CPU are then also given as zyl_run against it.
# Start-up is the time from the exec to the first frame on screen: firstframe.c
# forks and execs the program, finds its window from the root's CreateNotify
# events and its name, then reads one pixel of it back from the screen every
# 2 ms (top right inside the window, where no text goes) until it shows the
# panel colour (zyl_run, floor) or anything but the black root (rofi).
# Resident memory (VmRSS) is read 1 s after the first frame. Idle CPU is
# utime+stime over 5 s with the window open and untouched, in one extra run,
# which also keeps each program's memory map: memory.py sorts its resident
# pages into kinds (the OpenGL driver, heap, font files, ...).
# Bars: start-up <= 1.03 x floor_draw (both configurations; floor_draw draws
# as the launcher does, so a software OpenGL's compiling for it is in both),
# resident memory <= 1.03 x floor_draw, idle CPU <= 0.3 % of one core, and a
# refused grab costs no start-up time (zyl_held ~ zyl_run); against a
# baseline, start-up <= 1.05 x, resident memory <= +5 MiB, idle CPU unchanged
# (within 1 % of a core).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
runs="${2:-10}"
config="$(realpath "${3:-$repo/config_zyl_run.json}")"
baseline="${4:-}"

for tool in Xvfb cc python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
if ! command -v rofi >/dev/null; then
  echo "Installing rofi (reference only)"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends rofi >/dev/null
fi


. "$here/common.sh"
on_own_display -br -- "$@"
zyl="$(launcher_binary "${1:-}")"

work="$(mktemp -d /tmp/zyl-startup.XXXXXX)"
cleanup() {
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

cc -O2 -Wall -Wextra -o "$work/floor" "$here/floor.c" -lglfw -lGL
cc -O2 -Wall -Wextra -o "$work/firstframe" "$here/firstframe.c" -lX11
cc -O2 -Wall -Wextra -o "$work/grab_holder" "$here/grab_holder.c" -lX11
mkdir "$work/bin"
cp "$zyl" "$work/bin/zyl_run"
cp "$config" "$work/bin/config_zyl_run.json"
mkdir "$work/multi"
cp "$zyl" "$work/multi/zyl_run"
cp "$repo/tests/data/multi-script/config_zyl_run.json" "$work/multi/config_zyl_run.json"
programs=(zyl_run zyl_multi floor floor_draw rofi zyl_held)
if [ -n "$baseline" ]; then
  mkdir "$work/base"
  cp "$baseline" "$work/base/zyl_run"
  cp "$config" "$work/base/config_zyl_run.json"
  programs+=(baseline)
fi
read -r width height bg < <(panel "$work/bin/config_zyl_run.json")
read -r _ _ multi_bg < <(panel "$work/multi/config_zyl_run.json")

ff="$work/firstframe"
measure() {  # NAME IDLE_SECONDS: one run, appends its figures to $work/NAME
  local name=$1 idle=$2 line
  # The idle run also keeps the program's memory map, for memory.py.
  local watch=(--idle "$idle")
  [ "$idle" = 0 ] || watch+=(--smaps "$work/smaps-$name")
  case $name in
    zyl_run) line=$("$ff" --name "zyl_run GUI" --rgb "$bg" "${watch[@]}" -- "$work/bin/zyl_run") ;;
    baseline) line=$("$ff" --name "zyl_run GUI" --rgb "$bg" "${watch[@]}" -- "$work/base/zyl_run") ;;
    zyl_multi) line=$("$ff" --name "zyl_run GUI" --rgb "$multi_bg" "${watch[@]}" -- "$work/multi/zyl_run") ;;
    floor)   line=$("$ff" --name "zyl_run GUI" --rgb "$bg" "${watch[@]}" -- "$work/floor" "$width" "$height" ${bg//,/ }) ;;
    floor_draw) line=$("$ff" --name "zyl_run GUI" --rgb "$bg" "${watch[@]}" -- \
                  "$work/floor" "$width" "$height" ${bg//,/ } draw) ;;
    rofi)    line=$(printf 'alpha\nbeta\n' | "$ff" --name "rofi - dmenu" --not 0,0,0 "${watch[@]}" -- rofi -dmenu) ;;
    zyl_held)
      "$work/grab_holder" >"$work/held" & local holder=$!
      for _ in $(seq 100); do [ -s "$work/held" ] && break; sleep 0.01; done
      line=$("$ff" --name "zyl_run GUI" --rgb "$bg" "${watch[@]}" -- "$work/bin/zyl_run")
      kill "$holder"; wait "$holder" 2>/dev/null || true; rm -f "$work/held" ;;
  esac
  echo "$line" >>"$work/res-$name"
  sleep 0.3
}

"$ff" --name "zyl_run GUI" --rgb "$bg" --settle 0 -- "$work/bin/zyl_run" >/dev/null  # warm the caches
"$ff" --name "zyl_run GUI" --rgb "$multi_bg" --settle 0 -- "$work/multi/zyl_run" >/dev/null
[ -z "$baseline" ] || "$ff" --name "zyl_run GUI" --rgb "$bg" --settle 0 -- "$work/base/zyl_run" >/dev/null
measure_interleaved "$runs" "${programs[@]}"

python3 - "$here" "$work" "${programs[@]}" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from summary import print_load, print_table, results
res = results(sys.argv[2], sys.argv[3:])
print_table(res)
print()
floor, draw = res["floor"], res["floor_draw"]
for p in ("zyl_run", "zyl_multi"):
    ratio = res[p]["frame"] / draw["frame"]
    print("start-up %s / floor_draw = %.2f  (bar <= 1.03): %s" % (p, ratio, "PASS" if ratio <= 1.03 else "FAIL"))
ratio = res["zyl_run"]["rss"] / draw["rss"]
print("resident memory zyl_run / floor_draw = %.2f  (bar <= 1.03): %s" % (ratio, "PASS" if ratio <= 1.03 else "FAIL"))
print("  for reference: floor_draw / floor = %.2f start-up, %.2f memory; zyl_multi / floor_draw = %.2f memory"
      % (draw["frame"] / floor["frame"], draw["rss"] / floor["rss"], res["zyl_multi"]["rss"] / draw["rss"]))
held = res["zyl_held"]["frame"] / res["zyl_run"]["frame"]
print("start-up with the keyboard held elsewhere / without = %.2f  (no slower): %s"
      % (held, "PASS" if held <= 1.1 else "FAIL"))
print("idle CPU zyl_run = %.2f %% of a core  (bar <= 0.3 %%): %s"
      % (res["zyl_run"]["idle"], "PASS" if res["zyl_run"]["idle"] <= 0.3 else "FAIL"))
if "baseline" in res:
    base = res["baseline"]
    ratio = res["zyl_run"]["frame"] / base["frame"]
    print("start-up zyl_run / baseline = %.3f  (bar <= 1.05): %s" % (ratio, "PASS" if ratio <= 1.05 else "FAIL"))
    more = res["zyl_run"]["rss"] - base["rss"]
    print("resident memory zyl_run - baseline = %+.1f MiB  (bar <= +5): %s" % (more, "PASS" if more <= 5 else "FAIL"))
    more = res["zyl_run"]["idle"] - base["idle"]
    print("idle CPU zyl_run - baseline = %+.1f %% of a core  (unchanged, within 1): %s"
          % (more, "PASS" if abs(more) <= 1 else "FAIL"))
print_load()
PY
python3 "$here/memory.py" "$work" zyl_run floor_draw floor
