#!/usr/bin/env bash
# Fuzzes the configuration loader for about a minute: libFuzzer with
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (clang-14).
# Fails on any crash, leak, timeout, memory blow-up or sanitizer report;
# reproducers are kept in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz
seconds=${ZYL_FUZZ_SECONDS:-60}

cmake -S . -B "$build" -G Ninja -DZYL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" --target fuzz_config

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# Seeds: the configuration cases the tests carry, and the example.
cp tests/data/config-cases/*.json "$corpus"/
cp config_zyl_run.json "$corpus"/example.json
artifacts="$build/artifacts"
mkdir -p "$artifacts"
log="$build/fuzz.log"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
"$build/fuzz_config" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -detect_leaks=1 -print_final_stats=1 -dict=tests/fuzz/config.dict \
  -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?

# libFuzzer stops with a non-zero status on a crash, leak, timeout or OOM; the
# grep also catches a report that somehow did not stop it.
if [ "$status" -ne 0 ] || grep -qE 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:|ERROR: libFuzzer|fuzz_config check failed' "$log"; then
  echo "FUZZ FAILURE (status $status); log: $log"
  grep -E 'ERROR:|runtime error:|fuzz_config check failed|SUMMARY:|Test unit written to' "$log" | head -20
  exit 1
fi

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
secs=$(sed -n 's/^stat::.*//; s/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
last=$(grep -E '^#[0-9]+' "$log" | tail -1)
echo "fuzz_config: ${runs:-?} inputs in ${secs:-?} s, no crash, leak, timeout or sanitizer report"
echo "  last status: $last"
