#!/bin/sh
# start [X_DISPLAY]: a persistent Wine session for the prefix (created if needed),
#                    headless or for the X display given; see cmake/wine-env.sh.
# stop:              end every Wine process of the prefix.
# desktop:           make Wine's virtual desktop the prefix's default (created if needed).
set -eu
. "$(dirname "$0")/wine-env.sh"
case "${1:-start}" in
start) wine_session_start "${2:-}" ;;
stop) wine_session_stop ;;
desktop) wine_prefix_virtual_desktop ;;
*) echo "usage: $0 start [X_DISPLAY] | stop | desktop" >&2; exit 2 ;;
esac
