# Wine settings and sessions for every script that runs Windows programs
# (cmake/wine-run.sh, cmake/wine-session.sh, scripts/test-windows*.sh).
# Sourced, by sh or bash:  . cmake/wine-env.sh
#
# Sourcing it sets up the current shell for Wine:
# - WINEPREFIX: kept when set, else a prefix in the user's cache folder;
# - WINEDEBUG (kept when set, else -all: no messages) and WINEDLLOVERRIDES
#   (no .NET or Gecko installer when a prefix is created);
# - LC_ALL=C.UTF-8: Wine maps file names through the locale, UTF-8 keeps
#   non-ASCII names;
# - headless: DISPLAY and WAYLAND_DISPLAY unset (a session for an X display is
#   asked for by name, see wine_session_start);
# - standard input from /dev/null: with a closed one, CreateProcessW with
#   inherited handles fails.
# Then it offers the functions below. The log of the prefix and its sessions
# is "$WINEPREFIX.log".

export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/zyl_run-wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
exec </dev/null
wine_log="${WINEPREFIX%/}.log"

# Creates the prefix unless it exists, and waits until the Wine processes of
# its creation have ended.
wine_prefix_create() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  if [ ! -f "$WINEPREFIX/.update-timestamp" ]; then
    wineboot -i >>"$wine_log" 2>&1
    wineserver -w
  fi
  if [ ! -f "$WINEPREFIX/.update-timestamp" ]; then
    echo "wine-env: the prefix $WINEPREFIX was not created; its log:" >&2
    cat "$wine_log" >&2
    return 1
  fi
}

# Makes Wine's virtual desktop (1280x800) the prefix's default desktop, the
# prefix created first if needed: its windows get the keyboard focus without
# a click and close at once (a bare Xvfb has no window manager to do either).
wine_prefix_virtual_desktop() {
  wine_prefix_create || return 1
  # A failure says which step and shows the log: a fresh prefix's settings
  # once failed here with no word (status 53) on a loaded machine.
  _wine_step wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f || return
  _wine_step wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x800 /f || return
  wineserver -w
}

# _wine_step COMMAND...: runs it with its output in the log; if it fails,
# names it and shows the end of the log, and returns its status.
_wine_step() {
  _wine_status=0
  "$@" >>"$wine_log" 2>&1 || _wine_status=$?
  [ "$_wine_status" -eq 0 ] && return 0
  echo "wine-env: '$*' failed with status $_wine_status; the end of $wine_log:" >&2
  tail -n 25 "$wine_log" >&2
  return "$_wine_status"
}

# wine_session_start [X_DISPLAY]: ends any session of the prefix, creates the
# prefix if needed, then runs a persistent wineserver with Wine's service
# processes already up, headless or for the X display given (a desktop
# process booted without a display could never show a window; one booted for
# another display would put windows on that one). Wine's services keep the
# stderr of the Wine process that started them: started here, that is the
# log, not the pipe of CTest, Ninja or a test. Each start then costs well under
# a second.
wine_session_start() {
  _wine_try=1
  while :; do
    wine_session_stop
    wine_prefix_create || return 1
    echo "wine-env: starting a session for display ${1:-(none)}, try $_wine_try" >>"$wine_log"
    if (
      if [ -n "${1:-}" ]; then export DISPLAY="$1"; fi
      wineserver -p >/dev/null 2>&1    # persistent until wine_session_stop
      wine cmd /c exit >>"$wine_log" 2>&1  # the first client boots the services
    ); then
      return 0
    fi
    # A server of the previous session still going away, or a display still
    # coming up, can fail a boot; a fresh one then goes through.
    [ "$_wine_try" -lt 3 ] || break
    _wine_try=$((_wine_try + 1))
  done
  echo "wine-env: the Wine session (wineserver and its services, booted by 'wine cmd /c exit') did not" \
       "start for display ${1:-(none)} in 3 tries; the end of $wine_log:" >&2
  tail -n 25 "$wine_log" >&2
  return 1
}

# Ends every Wine process of the prefix and waits until they are gone.
wine_session_stop() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
}

# require_tools NAME TOOL...: fails, naming the first missing tool, unless all are there.
require_tools() {
  _wine_who=$1
  shift
  for _wine_tool in "$@"; do
    command -v "$_wine_tool" >/dev/null 2>&1 && continue
    echo "$_wine_who: $_wine_tool is missing (scripts/deps.sh test)" >&2
    return 1
  done
}
