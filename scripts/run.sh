#!/usr/bin/env bash
# Builds the launcher and runs it with the example configuration.
# The configuration is read from beside the executable: build/run/config_zyl_run.json.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh run
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/run --target zyl_run zyl_run_check

# Keep a configuration the user has already edited there; place the example otherwise.
if [ ! -f build/run/config_zyl_run.json ]; then
  cp config_zyl_run.json build/run/config_zyl_run.json
  echo "Placed the example configuration at build/run/config_zyl_run.json"
else
  echo "Using build/run/config_zyl_run.json (delete it to get the example back)"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open.
The launcher is built: build/run/zyl_run. To try it without a screen, under Xvfb:
  Xvfb :99 -screen 0 1280x800x24 & sleep 1
  DISPLAY=:99 openbox & sleep 1                     # optional: focus and always-on-top
  DISPLAY=:99 build/run/zyl_run &
  sleep 2; DISPLAY=:99 xdotool type --delay 60 'sh'; DISPLAY=:99 xdotool key Return
  DISPLAY=:99 import -window root shot.png          # a screenshot (imagemagick)
Check the configuration without a window: build/run/zyl_run_check
MSG
  exit 1
fi
exec build/run/zyl_run
