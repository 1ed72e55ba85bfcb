#!/usr/bin/env bash
# The cost of long lists: the launcher with N tools (100, 1,000, 10,000,
# 100,000) on its All list, under Xvfb with openbox.
#
#   bench/startup/scale.sh [PATH/TO/zyl_run] [SECONDS]
#
# For each N: the idle CPU of the open All list (utime+stime over SECONDS, 5
# by default, as % of one core), and the key-to-close latency: Escape, Escape
# sent 30 ms apart (back to the menu, then close), until the process has ended.
# Half the tools have a validate_path that exists, half one that does not.
# Bars: 10,000 entries cost at most 1.5 x the 100-entry CPU figure; 100,000
# stay under 25 % of a core.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
seconds="${2:-5}"


. "$here/common.sh"
on_own_display -- "$@"
zyl="$(launcher_binary "${1:-}")"

work="$(mktemp -d /tmp/zyl-scale.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cp "$zyl" "$work/zyl_run"
ticks=$(getconf CLK_TCK)

cpu_ticks() {  # PID: utime + stime
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

printf '%8s %14s %18s\n' entries "idle CPU %core" "Escape x2 -> exit ms"
declare -A cpu
for n in 100 1000 10000 100000; do
  python3 - "$n" "$repo/config_zyl_run.json" >"$work/config_zyl_run.json" <<'PY'
import json, sys
n = int(sys.argv[1])
config = json.load(open(sys.argv[2]))
config["run_items"] = {
    "tools": [{"name": "tool %06d" % i, "validate_path": "/" if i % 2 else "/nonexistent/%d" % i, "cmd": "true"}
              for i in range(n)],
    "games": [], "workspaces": []}
json.dump(config, sys.stdout)
PY
  "$work/zyl_run" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 200); do xdotool search --name '^zyl_run GUI$' >/dev/null 2>&1 && break; sleep 0.05; done
  sleep 0.5
  xdotool key Return  # the All list
  sleep 1
  before=$(cpu_ticks "$pid"); sleep "$seconds"; after=$(cpu_ticks "$pid")
  cpu[$n]=$(awk -v a="$after" -v b="$before" -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", (a - b) * 100 / t / s }')
  start=$(date +%s%N)
  xdotool key --delay 30 Escape Escape
  while kill -0 "$pid" 2>/dev/null; do sleep 0.002; done
  end=$(date +%s%N)
  printf '%8d %14s %18d\n' "$n" "${cpu[$n]}" $(( (end - start) / 1000000 ))
done
awk -v a="${cpu[10000]}" -v b="${cpu[100]}" -v c="${cpu[100000]}" 'BEGIN {
  r = b > 0 ? a / b : 0
  printf "10,000 / 100 entries = %.2f (bar <= 1.5): %s\n", r, r <= 1.5 ? "PASS" : "FAIL"
  printf "100,000 entries = %.1f %% of a core (bar < 25): %s\n", c, c < 25 ? "PASS" : "FAIL" }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
