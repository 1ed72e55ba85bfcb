#!/usr/bin/env bash
# Type-ahead: keys typed right after the launcher is started, before its
# window is up. For zyl_run, `rofi -dmenu -i` and `dmenu -i` alike (the peers
# as their users run them: letter case ignored, as zyl_run's search does),
# under one Xvfb with openbox: start the program, wait DELAY ms, send
# "s a y Return" 5 ms apart with xdotool, and see whether the entry
# "Say hello" was chosen. Each program is first checked with keys sent 1 s
# after its start, when nothing can be lost: one that does not choose the
# entry then is not measured (its matching, not its keys, would be counted).
#
#   bench/startup/typeahead.sh [PATH/TO/zyl_run] [RUNS]
#
# RUNS (10 by default) for each of the delays 0, 50 and 150 ms. Prints, per
# program, the runs in which every key landed (the right entry was chosen) and
# the keys kept out of the keys sent (a run that chose it kept all four; one
# that chose nothing or another kept none that counted). "Relay" comes before
# "Say hello" and holds "ay": losing the first key chooses it. Then, for the
# race at 0 ms, exec -> keyboard taken for zyl_run and exec -> first key for
# xdotool (grabtime.c), medians of RUNS.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
runs="${2:-10}"

missing=()
for p in rofi suckless-tools xvfb xdotool openbox x11-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi


. "$here/common.sh"
on_own_display -- "$@"
zyl="$(launcher_binary "${1:-}")"

work="$(mktemp -d /tmp/zyl-typeahead.XXXXXX)"
cleanup() {
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

mkdir "$work/bin"
cp "$zyl" "$work/bin/zyl_run"
# The example configuration with "Relay" first: it holds "ay" and "y", so a
# run that lost the first keys chooses it, not "Say hello". The same entries
# for the peers, one per line.
python3 - "$repo/config_zyl_run.json" "$work/bin/config_zyl_run.json" >"$work/entries" <<'PY'
import json, sys
config = json.load(open(sys.argv[1]))
items = config["run_items"]
items["tools"].insert(0, {"name": "Relay", "validate_path": "/", "cmd": "true"})
json.dump(config, open(sys.argv[2], "w"))
for kind in ("tools", "games", "workspaces"):
    for entry in items.get(kind, []):
        print(entry["name"])
PY
cc -O2 -Wall -Wextra -o "$work/grabtime" "$here/grabtime.c" -lX11

# One run: prints 1 when the program chose "Say hello", else 0.
run_once() {  # PROGRAM DELAY_MS
  local program=$1 delay=$2 pid out="$work/out"
  : >"$out"
  case $program in
    zyl_run) "$work/bin/zyl_run" >"$out" 2>/dev/null & pid=$! ;;
    rofi)    rofi -dmenu -i <"$work/entries" >"$out" 2>/dev/null & pid=$! ;;
    dmenu)   dmenu -i <"$work/entries" >"$out" 2>/dev/null & pid=$! ;;
  esac
  sleep "$(awk "BEGIN { print $delay / 1000 }")"
  xdotool key --delay 5 s a y Return
  for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
  if grep -qx 'Say hello\|Launching Tool: Say hello' "$out"; then echo 1; else echo 0; fi
  sleep 0.2
}

printf '%-8s %8s %8s %8s %12s\n' program "0 ms" "50 ms" "150 ms" "kept/sent"
for program in zyl_run rofi dmenu; do
  if [ "$(run_once "$program" 1000)" != 1 ]; then
    printf '%-8s not measured: keys sent 1 s after its start did not choose "Say hello"\n' "$program"
    continue
  fi
  total=0 line=""
  for delay in 0 50 150; do
    ok=0
    for _ in $(seq "$runs"); do ok=$((ok + $(run_once "$program" "$delay"))); done
    line+=$(printf ' %8s' "$ok/$runs")
    total=$((total + ok))
  done
  printf '%-8s%s %12s\n' "$program" "$line" "$((total * 4))/$((3 * runs * 4))"
done

# The race at 0 ms: how soon zyl_run has the keyboard after its exec, and how
# soon xdotool's first key arrives after its own (grabtime.c), medians.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for _ in $(seq "$runs"); do
  "$work/grabtime" "$work/bin/zyl_run" >"$work/grab" 2>/dev/null
  awk '$1 == "grab" { print $2 }' "$work/grab" >>"$work/grabs"
  pid=$(awk '$1 == "pid" { print $2 }' "$work/grab")
  sleep 0.5; kill "$pid" 2>/dev/null || true; sleep 0.2
  "$work/grabtime" xdotool key Shift_L 2>/dev/null | awk '$1 == "key" { print $2 }' >>"$work/keys"
  sleep 0.1
done
printf 'exec -> keyboard taken (zyl_run): %s ms;  exec -> first key (xdotool): %s ms  (medians of %s)\n' \
  "$(median <"$work/grabs")" "$(median <"$work/keys")" "$runs"
