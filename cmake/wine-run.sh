#!/bin/sh
# Runs one Windows executable under Wine for CMake/CTest (CMAKE_CROSSCOMPILING_EMULATOR),
# with the settings of cmake/wine-env.sh (quiet, headless, UTF-8 file names).
# Start the Wine session first: cmake/wine-session.sh start.
. "$(dirname "$0")/wine-env.sh"
exec wine "$@"
