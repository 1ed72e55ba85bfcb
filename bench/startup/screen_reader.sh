#!/usr/bin/env bash
# What a listening screen reader costs the launcher (Linux, AT-SPI).
#
#   bench/startup/screen_reader.sh [PATH/TO/zyl_run] [RUNS] [BASELINE]
#
# On a session bus of its own (dbus-run-session) with the accessibility bus
# running and the screen-reader flag set as Orca sets it, it runs
# bench/startup/run.sh (start-up, memory and idle CPU, against BASELINE when
# given: a build that tells no screen reader anything), then times RUNS starts
# from the exec until an AT-SPI client (pyatspi) reads the launcher's window
# in the tree: what a reader waits before it can speak the window.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
if [ -z "${ZYL_BENCH_OWN_SESSION:-}" ]; then
  ZYL_BENCH_OWN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
runs="${2:-10}"
/usr/bin/python3 - <<'PY'
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
              GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled", GLib.Variant("b", True))),
              None, Gio.DBusCallFlags.NONE, 10000, None)
PY
echo "== with a screen reader's flag set on the session bus"
bash "$here/run.sh" "${1:-}" "$runs" "" "${3:-}"

. "$here/common.sh"
zyl="$(launcher_binary "${1:-}")"
echo "== exec -> the window readable by an AT-SPI client, $runs starts"
python3 "$repo/tests/e2e/harness.py" run -- /usr/bin/python3 - "$zyl" "$runs" "$repo/config_zyl_run.json" <<'PY'
import os, shutil, statistics, subprocess, sys, tempfile, time
import pyatspi
from gi.repository import GLib
zyl, runs, config = sys.argv[1], int(sys.argv[2]), sys.argv[3]
work = tempfile.mkdtemp()
shutil.copy(zyl, work)
shutil.copy(config, os.path.join(work, "config_zyl_run.json"))

def readable():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "zyl_run" and app.childCount and app.getChildAtIndex(0).childCount:
            return True
    return False

times = []
for _ in range(runs):
    start = time.monotonic()
    proc = subprocess.Popen([os.path.join(work, "zyl_run")], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not readable():
        GLib.MainContext.default().iteration(False)
        time.sleep(0.002)
    times.append((time.monotonic() - start) * 1000)
    proc.terminate()
    proc.wait()
    while any(a is not None and a.name == "zyl_run" for a in pyatspi.Registry.getDesktop(0)):
        time.sleep(0.01)  # gone from the registry before the next start
shutil.rmtree(work)
print("exec -> readable: median %.0f ms (%.0f-%.0f), %d starts" % (statistics.median(times), min(times), max(times), runs))
PY
