#!/bin/sh
# Runs one Windows executable under Wine for CMake/CTest (CMAKE_CROSSCOMPILING_EMULATOR):
# quiet, headless, UTF-8 file names. Start the Wine session first: cmake/wine-session.sh start.
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/zyl_run-wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LC_ALL=C.UTF-8          # Wine maps file names through the locale: UTF-8 keeps non-ASCII names
unset DISPLAY WAYLAND_DISPLAY  # headless: these tests open no window
exec wine "$@" </dev/null      # a closed stdin breaks CreateProcessW with inherited handles
