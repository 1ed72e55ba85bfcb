#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build with its unit and
# end-to-end tests, the fuzzer, the Windows build of the core under Wine, and
# the whole Windows program under Wine (its sources from Debian's archive;
# skipped, saying so, only where they cannot be had).
# Every step runs with bash, so a lost run bit does not matter; a missing step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
exec </dev/null   # no step reads input; the Wine steps also set this themselves (cmake/wine-env.sh)

bash scripts/deps.sh test
times=()
for step in scripts/test-linux.sh scripts/test-fuzz.sh scripts/test-windows.sh scripts/test-windows-gui.sh; do
  [ -f "$step" ] || { echo "test.sh: the step $step is missing" >&2; exit 1; }
  echo "== $step"
  start=$SECONDS
  bash "$step"
  times+=("$step $((SECONDS - start)) s")
done
printf '  %s\n' "${times[@]}"
echo "All test steps passed in $SECONDS s."
