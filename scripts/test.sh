#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build with its unit and
# end-to-end tests, the fuzzer, the Windows build of the core under Wine, and
# the whole Windows program under Wine (skipped without the GUI sources).
set -euo pipefail
cd "$(dirname "$0")/.."
exec </dev/null   # Wine misuses a closed standard input

scripts/deps.sh test
for step in scripts/test-linux.sh scripts/test-fuzz.sh scripts/test-windows.sh scripts/test-windows-gui.sh; do
  if [ -x "$step" ]; then
    echo "== $step"
    "$step"
  fi
done
echo "All test steps passed."
