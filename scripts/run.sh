#!/usr/bin/env bash
# Builds the launcher and runs it with the example configuration.
# The configuration is read from beside the executable: build/run/src/main/config_zyl_run.json.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh run
# Dear ImGui is compiled from its sources, taken from Debian's source package.
sources="$(bash scripts/gui-sources.sh)"
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DFETCHCONTENT_SOURCE_DIR_IMGUI="$sources/imgui-1.86" \
  -DFETCHCONTENT_SOURCE_DIR_HARFBUZZ="$sources/harfbuzz-6.0.0" >/dev/null
cmake --build build/run --target zyl_run zyl_run_check zyl_run_import

bin=build/run/src/main
config="$bin/config_zyl_run.json"
# Keep a configuration the user has already edited there; place the example otherwise.
if [ ! -f "$config" ]; then
  cp config_zyl_run.json config_zyl_run.schema.json "$bin/"
  echo "Placed the example configuration at $config"
else
  echo "Using $config (delete it to get the example back)"
fi
# The checker beside the launcher checks the same file; the importer adds to it.
cp build/run/src/check/zyl_run_check build/run/src/import/zyl_run_import "$bin/"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open.
The launcher is built: build/run/src/main/zyl_run. To try it without a screen, under Xvfb:
  Xvfb :99 -screen 0 1280x800x24 & sleep 1
  DISPLAY=:99 openbox & sleep 1                     # optional: focus and always-on-top
  DISPLAY=:99 build/run/src/main/zyl_run &
  sleep 2; DISPLAY=:99 xdotool type --delay 60 'hello'; DISPLAY=:99 xdotool key Return   # starts "Say hello"
  DISPLAY=:99 import -window root shot.png          # a screenshot (imagemagick)
Check the configuration without a window: build/run/src/main/zyl_run_check
See what installed games and programs it would add: build/run/src/main/zyl_run_import
MSG
  exit 1
fi
exec "$bin/zyl_run"
