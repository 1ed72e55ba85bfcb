#!/usr/bin/env bash
# Runs a key suite (the type-ahead suite, tests/e2e/test_typeahead.py, or the
# one-launcher suite, tests/e2e/test_instance.py) again and again, on Linux,
# under Wine or both, and counts for each test how many runs passed and
# failed: a key test that fails now and then shows only by repetition, on an
# idle machine and on a busy one. A failed run is counted, never run again.
#
#   scripts/repeat-typeahead.sh [--suite typeahead|instance] [--runs N] [--target linux|wine|both]
#                               [--busy] [--cores LIST] [--timeout S] [--] [TEST...]
#
#   --suite S      typeahead (the default) or instance
#   --runs N       runs of each suite (20)
#   --target T     linux: build/linux/src/main/zyl_run; wine: the Windows build of
#                  scripts/test-windows-gui.sh (build/windows-gui), all its runs
#                  in one private Wine prefix; both (the default): Linux first
#   --busy         two busy loops run beside each run (two cores kept busy)
#   --cores LIST   the runs, their X servers, Wine and the busy loops all held to
#                  these CPUs (taskset -c LIST, e.g. 0,1 for a two-core machine)
#   --timeout S    a run still going after S seconds (600) is ended and failed
#   TEST...        passed to the suite: a class or Class.test name
#
# Builds that are missing are made as the test scripts make them. The output
# of each failed run is kept in build/repeat-typeahead/<date>-<time>/, named at
# the end. The last line counts the runs: "N passed, M failed"; the status is
# non-zero if any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '8,21p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit "${1:-2}"
}
suite=typeahead runs=20 target=both busy=0 cores="" limit=600 suite_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --suite) suite="${2:-}"; shift 2 || usage ;;
    --runs) runs="${2:-}"; shift 2 || usage ;;
    --target) target="${2:-}"; shift 2 || usage ;;
    --busy) busy=1; shift ;;
    --cores) cores="${2:-}"; shift 2 || usage ;;
    --timeout) limit="${2:-}"; shift 2 || usage ;;
    --help|-h) usage 0 ;;
    --) shift; suite_args+=("$@"); break ;;
    *) suite_args+=("$1"); shift ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ && "$limit" =~ ^[1-9][0-9]*$ ]] || usage
case "$suite" in typeahead|instance) ;; *) usage ;; esac
suite_py="tests/e2e/test_$suite.py"
case "$target" in linux) targets=(linux) ;; wine) targets=(wine) ;; both) targets=(linux wine) ;; *) usage ;; esac
[ -z "$cores" ] || taskset -c "$cores" true || usage   # a wrong list fails before any build

bash scripts/deps.sh test
. scripts/build-configs.sh
linux_build=build/linux
win_build="${ZYL_WIN_GUI_BUILD:-build/windows-gui}"
declare -A exe=([linux]="$linux_build/src/main/zyl_run" [wine]="$win_build/src/main/zyl_run.exe")
for t in "${targets[@]}"; do
  if [ -f "${exe[$t]}" ]; then
    echo "using ${exe[$t]} (built $(date -r "${exe[$t]}" '+%F %T'))"
    continue
  fi
  echo "== building ${exe[$t]}"
  if [ "$t" = linux ]; then
    configure_linux "$linux_build"
    cmake --build "$linux_build" --target zyl_run
  else
    . scripts/gui-source-args.sh
    gui_source_args || { echo "repeat-typeahead: no Dear ImGui / GLFW sources for the Windows build (see above)" >&2; exit 1; }
    configure_windows_gui "$win_build"
    cmake --build "$win_build" --target zyl_run
  fi
done

work="$(mktemp -d)"   # every run's output until the summary; the failed ones are kept
keep="build/repeat-typeahead/$(date +%Y%m%d-%H%M%S)"
run_pid="" busy_pids=() wine_root=""
busy_stop() {
  [ ${#busy_pids[@]} -gt 0 ] || return 0
  kill "${busy_pids[@]}" 2>/dev/null || true
  wait "${busy_pids[@]}" 2>/dev/null || true
  busy_pids=()
}
cleanup() {
  if [ -n "$run_pid" ]; then
    # timeout hands the signal on to the suite, whose handler ends its displays.
    kill -TERM "$run_pid" 2>/dev/null || true
    wait "$run_pid" 2>/dev/null || true
  fi
  busy_stop
  if [ -n "$wine_root" ]; then
    wine_session_stop
    rm -rf "$wine_root"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ -n "$cores" ]; then
  # Everything started from here on inherits it: the suite, Xvfb, Wine, the busy loops.
  taskset -pc "$cores" $$ >/dev/null
fi

# Two loops that spin beside one run: they end when it ends, with this script,
# or at the run's time limit, whichever comes first.
busy_start() {
  [ "$busy" = 1 ] || return 0
  local end=$((SECONDS + limit)) n
  for n in 1 2; do
    ( while [ "$SECONDS" -lt "$end" ] && kill -0 $$ 2>/dev/null; do :; done ) &
    busy_pids+=($!)
  done
}

# repeat_suite TARGET ENV... -- COMMAND...: the runs of one suite; each one's status,
# time and output go to "$work".
repeat_suite() {
  local t=$1 i log status start env=()
  shift
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  echo "== $t: $runs runs of the $suite suite${suite_args[*]:+ (${suite_args[*]})};" \
       "$([ "$busy" = 1 ] && echo "two busy loops" || echo "no load of ours")${cores:+, CPUs $cores};" \
       "load average $(cut -d' ' -f1-3 /proc/loadavg)"
  for ((i = 1; i <= runs; i++)); do
    log="$work/$t-$(printf %02d "$i").log"
    start=$SECONDS
    busy_start
    env "${env[@]}" timeout -k 10 "$limit" "$@" "${suite_args[@]}" >"$log" 2>&1 &
    run_pid=$!
    status=0
    wait "$run_pid" || status=$?
    run_pid=""
    busy_stop
    printf '%s\t%s\t%s\t%s\n' "$t" "$i" "$status" "$log" >>"$work/runs.tsv"
    if [ "$status" -eq 0 ]; then
      echo "  $t run $i/$runs: passed in $((SECONDS - start)) s"
    else
      echo "  $t run $i/$runs: FAILED ($([ "$status" -eq 124 ] && echo "ended after $limit s" || echo "exit $status"))" \
           "in $((SECONDS - start)) s"
      grep -E '^(FAIL|ERROR): ' "$log" | sed -E 's/ \(__main__\.[A-Za-z0-9_.]+\)//; s/^/    /' || true
    fi
  done
}

for t in "${targets[@]}"; do
  if [ "$t" = linux ]; then
    repeat_suite linux ZYL_E2E_DISPLAYS="${ZYL_E2E_DISPLAYS:-80-89}" -- python3 "$suite_py" --exe "${exe[linux]}"
  else
    . scripts/wine-test-prefix.sh
    wine_test_prefix_env
    require_tools repeat-typeahead wine wineserver Xvfb xdotool xev xprop xwininfo import python3
    wine_test_prefix_create repeat-typeahead
    # As in scripts/test-windows-gui.sh: a Wine session for the suite's display,
    # and the early keys typed once Wine reports the launcher's keyboard hook.
    session="$(printf %q "$PWD/cmake/wine-session.sh")"
    # The probe asks Win32 whether the launcher's window has the focus; the
    # one-launcher suite's other program's window is focus_window_win.exe
    # (and it sets WINEDEBUG=+hook itself for the starts it types to).
    cmake --build "$win_build" --target window_probe_win focus_window_win >/dev/null
    runner="env WINEDEBUG=+hook wine"
    [ "$suite" = typeahead ] || runner=wine
    repeat_suite wine ZYL_E2E_DISPLAYS="${ZYL_E2E_DISPLAYS:-90-95}" \
      ZYL_E2E_WIN_PROBE="$(realpath "$win_build/tests/e2e/window_probe_win.exe")" \
      ZYL_E2E_WIN_FOCUS="$(realpath "$win_build/tests/e2e/focus_window_win.exe")" \
      -- python3 "$suite_py" --exe "${exe[wine]}" \
      --target windows --wm none --setup "$session start \"\$DISPLAY\"" --teardown "$session stop" \
      --runner "$runner"
  fi
done

# The counts, from unittest's verbose lines ("... ok", "... skipped") and its
# failure headers, which name a subTest's parameters: "(delay=0.15, attempt=9)".
python3 - "$work/runs.tsv" "$suite_py" >"$work/summary.txt" <<'EOF'
import collections, re, sys

runs_file, source = sys.argv[1:3]
SUBTESTS = "Keys.test_keys_typed_at_once_after_start_are_kept"
# Its delays, so that one no run failed at is listed too.
m = re.search(r"for delay in \(([^)]*)\)", open(source, encoding="utf-8").read())
delays = [repr(float(d)) for d in m.group(1).split(",") if d.strip()] if m else []
start = re.compile(r"^(test_\w+) \(__main__\.(\w+)\.\1\)")
status = re.compile(r"\.\.\. (ok|FAIL|ERROR|skipped\b.*|expected failure|unexpected success)$")
header = re.compile(r"^(?:FAIL|ERROR): (test_\w+) \(__main__\.(\w+)\.\1\)(?: \((.*)\))?$")

by_target = collections.OrderedDict()
for row in open(runs_file, encoding="utf-8"):
    target, run, code, log = row.rstrip("\n").split("\t")
    outcome, failed_delays, current, listing = {}, collections.Counter(), None, False
    for line in open(log, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        # From the first failure on, only the headers: the rest is tracebacks and output.
        listing = listing or line.startswith("=" * 70)
        h = header.match(line)
        if h:
            name = "%s.%s" % (h.group(2), h.group(1))
            outcome[name] = "failed"
            params = dict(p.split("=", 1) for p in (h.group(3) or "").split(", ") if "=" in p)
            if name == SUBTESTS and "delay" in params:
                failed_delays[params["delay"]] += 1
            continue
        s = None if listing else start.match(line)
        if s:
            current = "%s.%s" % (s.group(2), s.group(1))
        st = None if listing else status.search(line)
        if st and current and outcome.get(current) != "failed":
            word = st.group(1)
            outcome[current] = ("passed" if word in ("ok", "expected failure")
                                else "skipped" if word.startswith("skipped") else "failed")
    by_target.setdefault(target, []).append((int(code), outcome, failed_delays))

total_passed = total_failed = 0
for target, runs in by_target.items():
    tests = sorted({name for _, outcome, _ in runs for name in outcome})
    print("%s: %d runs" % (target, len(runs)))
    print("  %6s %6s %7s %7s  %s" % ("passed", "failed", "skipped", "not run", "test"))
    for name in tests:
        got = collections.Counter(outcome.get(name, "not run") for _, outcome, _ in runs)
        print("  %6d %6d %7d %7d  %s" % (got["passed"], got["failed"], got["skipped"], got["not run"], name))
        if name != SUBTESTS:
            continue
        seen = delays + sorted({d for _, _, fd in runs for d in fd} - set(delays), key=float)
        for d in seen:
            ran = [fd for _, outcome, fd in runs if outcome.get(name) in ("passed", "failed")]
            bad = sum(1 for fd in ran if fd[d])
            attempts = sum(fd[d] for fd in ran)
            print("  %6d %6d %7s %7s    delay=%s%s" % (len(ran) - bad, bad, "", "", d,
                  " (%d failed attempts)" % attempts if attempts else ""))
    passed = sum(1 for code, _, _ in runs if code == 0)
    print("  %s: %d of %d runs passed, %d failed" % (target, passed, len(runs), len(runs) - passed))
    total_passed += passed
    total_failed += len(runs) - passed
print("%d passed, %d failed" % (total_passed, total_failed))
EOF

failed_logs=()
while IFS=$'\t' read -r _ _ status log; do
  [ "$status" -eq 0 ] || failed_logs+=("$log")
done <"$work/runs.tsv"
if [ ${#failed_logs[@]} -gt 0 ]; then
  mkdir -p "$keep"
  cp "${failed_logs[@]}" "$work/summary.txt" "$keep/"
fi
echo
head -n -1 "$work/summary.txt"
if [ ${#failed_logs[@]} -gt 0 ]; then
  echo "The output of the ${#failed_logs[@]} failed runs (and this summary): $keep/"
else
  echo "No run failed."
fi
tail -n 1 "$work/summary.txt"
[ ${#failed_logs[@]} -eq 0 ]
