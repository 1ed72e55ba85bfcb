#!/bin/sh
# start: create the Wine prefix if needed, then run a persistent wineserver with Wine's
#        service processes already up. Wine's services keep the stderr of the Wine process
#        that started them; started here, that is a log file, not CTest's or Ninja's pipe.
# stop:  end every Wine process of the prefix.
set -eu
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/zyl_run-wineprefix}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
log="${WINEPREFIX%/}.log"
case "${1:-start}" in
start)
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineserver -k >/dev/null 2>&1 || true              # no session of this prefix may run yet
  if [ ! -f "$WINEPREFIX/.update-timestamp" ]; then
    wineboot -i </dev/null >"$log" 2>&1               # create the prefix ...
    wineserver -w                                     # ... and let that first session end
  fi
  if [ ! -f "$WINEPREFIX/.update-timestamp" ]; then
    echo "wine-session: the prefix was not created, see $log" >&2; exit 1
  fi
  wineserver -p </dev/null >/dev/null 2>&1            # persistent until 'stop'
  wine cmd /c exit </dev/null >>"$log" 2>&1           # first client: boots the session's services
  ;;
stop)
  wineserver -k >/dev/null 2>&1 || true
  ;;
*) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
