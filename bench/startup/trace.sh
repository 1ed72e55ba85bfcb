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
python3 - "$work" "$runs" "$program" <<'PY'
import os, statistics, sys
work, runs, program = sys.argv[1], int(sys.argv[2]), sys.argv[3]
stages = {}   # (thread, stage, occurrence) -> [(begin, end)]
order = {}
outside = {"window mapped": [], "first frame on screen": []}
for i in range(1, runs + 1):
    fields = dict(f.split("=") for f in open(os.path.join(work, f"{program}-outside-{i}")).read().split())
    exec_at = float(fields["exec_at_ms"])
    outside["window mapped"].append(float(fields["map_ms"]))
    outside["first frame on screen"].append(float(fields["frame_ms"]))
    seen = {}
    for line in open(os.path.join(work, f"{program}-inside-{i}"), encoding="utf-8", errors="replace"):
        parts = line.rstrip("\n").split("\t")
        if len(parts) != 5 or parts[0] != "trace":
            continue
        _, thread, stage, begin, end = parts
        n = seen[(thread, stage)] = seen.get((thread, stage), 0) + 1
        key = (thread, stage if n == 1 else f"{stage} #{n}")
        stages.setdefault(key, []).append((int(begin) / 1e6 - exec_at, int(end) / 1e6 - exec_at))
if not stages:
    sys.exit("no timeline: the program wrote none (built without ZYL_TRACE_STARTUP?)")
rows = []
for (thread, stage), spans in stages.items():
    begin = statistics.median(b for b, _ in spans)
    end = statistics.median(e for _, e in spans)
    rows.append((begin, end, thread, stage, len(spans)))
for name, values in outside.items():
    v = statistics.median(values)
    rows.append((v, v, "(outside)", name, len(values)))
rows.sort(key=lambda r: (r[0], r[1]))
print(f"{program}: median of {runs} starts, ms from the exec")
print("%-11s %-44s %8s %8s %8s" % ("thread", "stage", "begin", "end", "took"))
for begin, end, thread, stage, n in rows:
    took = "" if end == begin else "%8.1f" % (end - begin)
    note = "" if n == runs else f"  (in {n} runs)"
    print("%-11s %-44s %8.1f %8.1f %8s%s" % (thread, stage, begin, end, took, note))
print()
PY
done
