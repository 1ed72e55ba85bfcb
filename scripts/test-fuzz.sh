#!/usr/bin/env bash
# Fuzzes the configuration loader for about a minute, then the importer's
# readers (Steam's KeyValues, shortcuts, the other stores' files, the stores' JSON) for half a minute each: libFuzzer with
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (clang-14).
# Fails on any crash, leak, timeout, memory blow-up or sanitizer report;
# reproducers are kept in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz
seconds=${ZYL_FUZZ_SECONDS:-60}
import_seconds=${ZYL_FUZZ_IMPORT_SECONDS:-30}

cmake -S . -B "$build" -G Ninja -DZYL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" --target fuzz_config fuzz_keyvalues fuzz_shell_link fuzz_store_files fuzz_store_json

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build/artifacts"
mkdir -p "$artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# fuzz TARGET SECONDS CORPUS [libFuzzer options...]
fuzz() {
  local target=$1 secs=$2 corpus=$3
  shift 3
  local log="$build/$target.log" status=0
  "$build/$target" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
    -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" "$corpus" >"$log" 2>&1 || status=$?
  # libFuzzer stops with a non-zero status on a crash, leak, timeout or OOM;
  # the grep also catches a report that somehow did not stop it.
  if [ "$status" -ne 0 ] || grep -qE "ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:|ERROR: libFuzzer|$target check failed" "$log"; then
    echo "FUZZ FAILURE in $target (status $status); log: $log"
    grep -E "ERROR:|runtime error:|$target check failed|SUMMARY:|Test unit written to" "$log" | head -20
    exit 1
  fi
  local runs last
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  echo "$target: ${runs:-?} inputs in $secs s, no crash, leak, timeout or sanitizer report"
  echo "  last status: $last"
}

mkdir -p "$work/config" "$work/keyvalues" "$work/shell_link" "$work/store_files" "$work/store_json"
# Seeds: the configuration cases the tests carry, and the example.
cp tests/data/config-cases/*.json "$work/config"/
cp config_zyl_run.json "$work/config"/example.json
fuzz fuzz_config "$seconds" "$work/config" -dict=tests/fuzz/config.dict

# Seeds: a manifest and both layouts of the library list, shortcuts with
# each of the parts the reader takes a target from, the other stores' files
# and the stores' JSON as they write it.
python3 tests/fuzz/import_seeds.py "$work/keyvalues" "$work/shell_link" "$work/store_files" "$work/store_json"
fuzz fuzz_keyvalues "$import_seconds" "$work/keyvalues"
fuzz fuzz_shell_link "$import_seconds" "$work/shell_link"
# The other stores' files: shortcuts.vdf, .url, Epic's and GOG's JSON.
fuzz fuzz_store_files "$import_seconds" "$work/store_files"
# The stores' JSON as a tree, and the launch files made of Heroic's lists.
fuzz fuzz_store_json "$import_seconds" "$work/store_json"
