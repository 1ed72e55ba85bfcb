# Sourced by the start-up benchmarks (with $repo set): a display of their own
# and the launcher to measure.

# Runs the calling script again on a display of its own (Xvfb with openbox,
# from the tests' display picker), passing on its arguments. Extra Xvfb
# arguments may be given. Returns only on that display.
on_own_display() {  # [XVFB_ARG...] -- SCRIPT_ARGS...
  [ -n "${ZYL_BENCH_ON_DISPLAY:-}" ] && return 0
  local xvfb_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do xvfb_args+=("--xvfb-arg=$1"); shift; done
  shift
  exec python3 "$repo/tests/e2e/harness.py" run "${xvfb_args[@]}" -- \
    env ZYL_BENCH_ON_DISPLAY=1 bash "$0" "$@"
}

# The launcher given (PATH), or a Release build of it (in build/BUILD_NAME,
# default bench-startup, with the extra CMake arguments); printed.
launcher_binary() {  # [PATH] [BUILD_NAME [CMAKE_ARG...]]
  local zyl="${1:-}" name="${2:-bench-startup}"
  shift $(( $# < 2 ? $# : 2 ))
  if [ -z "$zyl" ]; then
    local build="$repo/build/$name" sources
    sources="$(bash "$repo/scripts/gui-sources.sh")"  # Dear ImGui and HarfBuzz are compiled from their sources
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DFETCHCONTENT_SOURCE_DIR_IMGUI="$sources/imgui-1.86" \
      -DFETCHCONTENT_SOURCE_DIR_HARFBUZZ="$sources/harfbuzz-6.0.0" "$@" >/dev/null
    cmake --build "$build" --target zyl_run >/dev/null
    zyl="$build/src/main/zyl_run"
  fi
  [ -x "$zyl" ] || { echo "no launcher at $zyl" >&2; return 1; }
  echo "$zyl"
}

# The window's configured width and height and the panel's colour (R,G,B),
# on one line: what firstframe.c looks for and the floor is given.
panel() {  # CONFIG
  python3 - "$1" <<'PY'
import json, sys
c = json.load(open(sys.argv[1]))["settings"]["visuals"]
print(int(c["sizes"]["window_width"]), int(c["sizes"]["window_height"]),
      ",".join(str(v) for v in c["colors"]["background"]))
PY
}

# RUNS timed starts of each program, interleaved so that load changes hit
# them all alike, then one idle start each, through the caller's
# `measure NAME IDLE_SECONDS` (which appends firstframe.c's line to
# $work/res-NAME); the idle start's line goes to $work/res-NAME.idle.
measure_interleaved() {  # RUNS PROGRAM...
  local runs=$1 p i
  shift
  for i in $(seq "$runs"); do
    for p in "$@"; do measure "$p" 0; done
    printf '.' >&2
  done
  echo >&2
  for p in "$@"; do
    measure "$p" 5
    tail -n1 "$work/res-$p" >"$work/res-$p.idle"
    sed -i '$d' "$work/res-$p"
  done
}
