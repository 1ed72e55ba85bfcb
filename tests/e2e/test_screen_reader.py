#!/usr/bin/env python3
"""What a screen reader (Orca reads AT-SPI) hears of the launcher: a real
AT-SPI client (pyatspi, in this process) reads the real window's tree on a
virtual X display while xdotool drives it, and listens for its events.

usage: dbus-run-session -- env ZYL_E2E_OWN_SESSION_BUS=1 test_screen_reader.py --exe PATH [unittest args]

The session bus must be this run's own (dbus-run-session, which the variable
vouches for): the test sets the screen-reader flag on it as a running screen
reader does. Exits with 77
(skip) without pyatspi, a session bus or the X tools.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_e2e  # noqa: E402
from harness import wait_file  # noqa: E402
from test_e2e import make_config  # noqa: E402

OPTIONS = harness.Options()  # set by main
pyatspi = GLib = Gio = None  # imported by main


def set_screen_reader(on):
    """Says on the session bus what a starting (or ending) screen reader says:
    org.a11y.Status ScreenReaderEnabled. The accessibility bus starts for it."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled", GLib.Variant("b", on))),
                  None, Gio.DBusCallFlags.NONE, 10000, None)


class Events:
    """The focus and highlight events the client hears, in order, as
    (event type, source's name)."""

    TYPES = ("object:state-changed:focused", "object:active-descendant-changed")

    def __init__(self):
        self.heard = []
        for t in self.TYPES:
            pyatspi.Registry.registerEventListener(self.on_event, t)

    def on_event(self, event):
        source = event.any_data if event.type.startswith("object:active-descendant") else event.source
        if event.type.startswith("object:state-changed") and not event.detail1:
            return  # focus lost
        try:
            self.heard.append((event.type, source.name if source else None))
        except Exception:  # the source may be gone already
            self.heard.append((event.type, None))

    def close(self):
        for t in self.TYPES:
            pyatspi.Registry.deregisterEventListener(self.on_event, t)


def pump():
    """Lets the client's main context deliver the events that came in."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def poll(what, read, accept, timeout=10.0):
    """Reads (pumping events meanwhile) until accept(value); returns the value.
    Fails naming `what` and the last value after `timeout` seconds."""
    last = [None]

    def check():
        pump()
        try:
            last[0] = read()
        except Exception as e:  # an object of an older view, say
            last[0] = e
            return False
        return accept(last[0])
    if not harness._poll(what, check, timeout, 0.05, fail=False):
        raise AssertionError("timed out waiting for %s; last read %r" % (what, last[0]))
    return last[0]


def scenario_config(run):
    """Two tools, the second missing, a game and a workspace; the tools'
    commands leave markers m-docs and m-dock in the run's work folder."""
    t = run.target
    return make_config(
        tools=[{"name": "Docs", "validate_path": t.host_path("/"), "cmd": t.marker_cmd(run.path("m-docs"))},
               {"name": "Dock", "validate_path": t.host_path("/nonexistent"),
                "cmd": t.marker_cmd(run.path("m-dock"))}],
        games=[{"name": "Game", "steam_appid": "1"}],
        workspaces=[{"name": "Work", "cmds": []}])


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "zyl_run":
            return app
    return None


def describe(obj):
    """A node as (role, name, description, selected)."""
    states = obj.getState()
    return (obj.getRoleName(), obj.name, obj.description, states.contains(pyatspi.STATE_SELECTED))


def view(app):
    """What the client reads of the window: the frame's name, the search text
    (None on the menu), the list's name, every row as describe() gives it."""
    frame = app.getChildAtIndex(0)
    children = [frame.getChildAtIndex(i) for i in range(frame.childCount)]
    search = None
    if len(children) == 2:
        text = children[0].queryText()
        search = text.getText(0, -1)
    lst = children[-1]
    rows = [describe(lst.getChildAtIndex(i)) for i in range(lst.childCount)]
    return {"frame": (frame.getRoleName(), frame.name), "search": search, "list": (lst.getRoleName(), lst.name),
            "rows": rows}


def highlighted(v):
    names = [r[1] for r in v["rows"] if r[3]]
    return names[0] if len(names) == 1 else names


class ScreenReader(test_e2e.E2E):
    @classmethod
    def setUpClass(cls):
        set_screen_reader(True)
        super().setUpClass()

    def test_tree_and_highlight_follow_the_keys(self):
        run = self.new_run()
        run.config = scenario_config(run)
        events = Events()
        self.addCleanup(events.close)
        run.start()
        run.wait_window()
        app = poll("the launcher among the accessible applications", find_app, bool)

        menu = poll("the menu", lambda: view(app), lambda v: v["list"][1] == "Menu")
        self.assertEqual(menu["frame"], ("frame", harness.WINDOW_TITLE))
        self.assertIsNone(menu["search"])
        self.assertEqual(menu["rows"], [("list item", "All", "1 of 4", True), ("list item", "Games", "2 of 4", False),
                                        ("list item", "Tools", "3 of 4", False),
                                        ("list item", "Workspaces", "4 of 4", False)])

        # (keys, the highlighted name expected after them)
        for keys, want in ((["Down"], "Games"), (["Up", "Up"], "Workspaces"), (["Down"], "All")):
            self.display.key(*keys)
            poll("%s highlighted" % want, lambda: highlighted(view(app)), lambda h: h == want)
        poll("the focus event of All", lambda: events.heard,
             lambda h: ("object:state-changed:focused", "All") in h)

        self.display.key("Return")
        rows = [("list item", "Docs", "Tool, 1 of 4", True), ("list item", "Dock", "Tool, 2 of 4, missing", False),
                ("list item", "Game", "Game, 3 of 4", False), ("list item", "Work", "Workspace, 4 of 4", False)]
        listed = poll("the All list", lambda: view(app), lambda v: v["rows"] == rows)
        self.assertEqual((listed["search"], listed["list"]), ("", ("list", "All, 4 results")))

        self.display.key("Down")
        poll("Dock highlighted", lambda: highlighted(view(app)), lambda h: h == "Dock")
        poll("the events of Dock's highlight", lambda: events.heard,
             lambda h: {("object:state-changed:focused", "Dock"), ("object:active-descendant-changed", "Dock")}
             <= set(h))

        self.display.type("w")
        typed = poll("the list narrowed to Work", lambda: view(app), lambda v: v["search"] == "w")
        self.assertEqual(typed["list"], ("list", "All, 1 result"))
        self.assertEqual(typed["rows"], [("list item", "Work", "Workspace, 1 of 1", True)])

        self.display.type("zz")
        empty = poll("no results", lambda: view(app), lambda v: v["search"] == "wzz")
        self.assertEqual((empty["list"], empty["rows"]), (("list", "All, no results"), []))

        self.display.key("BackSpace", "BackSpace", "BackSpace")
        self.display.type("do")
        poll("the list narrowed to Docs and Dock", lambda: [r[1] for r in view(app)["rows"]],
             lambda names: names == ["Docs", "Dock"])
        self.display.key("Down")
        said = poll("Dock highlighted again", lambda: highlighted(view(app)), lambda h: h == "Dock")

        # What was said to be highlighted is what starts.
        self.display.key("Return")
        result = run.wait(15)
        self.assertEqual((result.status, result.stdout), (0, "Launching Tool: %s\n" % said), result)
        self.assertTrue(wait_file(run.path("m-dock")), "Dock's command did not run")
        self.assertEqual(result.stderr, "", result)

    def test_without_a_session_bus(self):
        # Nothing to tell and nothing said: the launcher runs as it always has.
        env = {"DBUS_SESSION_BUS_ADDRESS": "", "XDG_RUNTIME_DIR": ""}
        run = self.new_run(config=make_config(tools=[{"name": "t", "validate_path": "/", "cmd": "true"}]),
                           env=env)
        run.start()
        run.wait_window()
        self.display.wait_focus(run.wait_window(), timeout=5)
        self.display.key("Escape")
        result = run.wait(15)
        self.assertEqual((result.status, result.stdout, result.stderr), (0, "", ""), result)


def main():
    global OPTIONS, pyatspi, GLib, Gio
    OPTIONS, rest = harness.launcher_options()
    test_e2e.OPTIONS = OPTIONS  # the runs of its E2E class
    missing = harness.missing_tools(OPTIONS.wm)
    if missing:
        print("SKIP: the screen-reader test needs %s" % ", ".join(missing))
        return harness.SKIP
    try:
        import pyatspi as _pyatspi
        from gi.repository import Gio as _Gio, GLib as _GLib
    except ImportError as e:
        print("SKIP: no AT-SPI client (Debian: python3-pyatspi): %s" % e)
        return harness.SKIP
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS") or not os.environ.get("ZYL_E2E_OWN_SESSION_BUS"):
        print("SKIP: no session bus of its own (dbus-run-session -- env ZYL_E2E_OWN_SESSION_BUS=1 ...)")
        return harness.SKIP
    pyatspi, Gio, GLib = _pyatspi, _Gio, _GLib
    return harness.run_tests(__name__, rest)


if __name__ == "__main__":
    sys.exit(main())
