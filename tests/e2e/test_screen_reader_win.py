#!/usr/bin/env python3
"""What a screen reader reads of the Windows program under Wine, through
clients in another process while xdotool drives the window: MSAA
(msaa_client_win.exe, ZYL_E2E_WIN_MSAA: the tree, and the events heard out
of context) and UI Automation (uia_client_win.exe, ZYL_E2E_WIN_UIA: the
tree and its properties; Wine 8 raises no UI Automation events).

usage: test_screen_reader_win.py --exe zyl_run.exe --target windows --runner wine [--setup ... --teardown ...]
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_e2e  # noqa: E402
from harness import wait_file  # noqa: E402
from test_screen_reader import scenario_config  # noqa: E402

OPTIONS = harness.Options()  # set by main
CLIENT = os.environ.get("ZYL_E2E_WIN_MSAA")
UIA_CLIENT = os.environ.get("ZYL_E2E_WIN_UIA")
# UI Automation's control types.
EDIT, LIST_ITEM, LIST = 50004, 50007, 50008


def client_tree(display):
    """The client's "tree" lines: {"client": name, "children": [...], "rows": [...], "focus": name}."""
    r = subprocess.run(["wine", CLIENT, harness.WINDOW_TITLE, "tree"], env=display.env(), stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=60)
    out = {"client": None, "children": [], "rows": [], "focus": None, "status": r.returncode}
    for line in r.stdout.splitlines():
        key, _, value = line.partition("=")
        if key == "client" or key == "focus":
            out[key] = value
        elif key == "child":
            out["children"].append(tuple(value.split("|")))
        elif key == "row":
            name, description, states = value.split("|")
            out["rows"].append((name, description, "selected" in states, "focused" in states))
    return out


def highlighted(tree):
    rows = [r[0] for r in tree["rows"] if r[2] and r[3]]
    return rows[0] if len(rows) == 1 and tree["focus"] == rows[0] else rows


class Reader(test_e2e.E2E):
    """A client's reads of the window, until one is as wanted."""

    read = None  # the client: display -> what it read

    def poll(self, what, accept, timeout=30):
        last = [None]

        def check():
            last[0] = type(self).read(self.display)
            return accept(last[0])
        if not harness._poll(what, check, timeout, 0.1, fail=False):
            self.fail("timed out waiting for %s; the client read %r" % (what, last[0]))
        return last[0]


class Msaa(Reader):
    read = client_tree

    def heard(self, watcher_out, line):
        """Waits until the event watcher has printed `line`."""
        def said():
            with open(watcher_out, encoding="utf-8", errors="replace") as f:
                return line in f.read().splitlines()
        if not harness._poll(line, said, 30, 0.1, fail=False):
            with open(watcher_out, encoding="utf-8", errors="replace") as f:
                self.fail("the event watcher did not hear %r; it heard:\n%s" % (line, f.read()))

    def test_tree_and_events_follow_the_keys(self):
        run = self.new_run()
        run.config = scenario_config(run)
        run.start()
        run.wait_window()

        menu = self.poll("the menu", lambda t: ("list", "Menu", "") in t["children"])
        self.assertEqual(menu["client"], harness.WINDOW_TITLE)
        self.assertEqual(menu["rows"], [("All", "1 of 4", True, True), ("Games", "2 of 4", False, False),
                                        ("Tools", "3 of 4", False, False), ("Workspaces", "4 of 4", False, False)])

        watcher_out = os.path.join(self.display.home, "events.txt")
        with open(watcher_out, "w") as out:
            watcher = harness._spawn(["wine", CLIENT, harness.WINDOW_TITLE, "events"], env=self.display.env(),
                                     stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)
        self.addCleanup(harness._stop, watcher)
        self.heard(watcher_out, "ready")

        self.display.key("Down")
        self.poll("Games highlighted", lambda t: highlighted(t) == "Games")
        self.heard(watcher_out, "focus=Games")
        self.heard(watcher_out, "selection=Games")
        self.display.key("Up", "Return")
        rows = [("Docs", "Tool, 1 of 4", True, True), ("Dock", "Tool, 2 of 4, missing", False, False),
                ("Game", "Game, 3 of 4", False, False), ("Work", "Workspace, 4 of 4", False, False)]
        listed = self.poll("the All list", lambda t: t["rows"] == rows)
        self.assertEqual(listed["children"], [("text", "Search", ""), ("list", "All, 4 results", "")])

        self.display.key("Down")
        self.poll("Dock highlighted", lambda t: highlighted(t) == "Dock")
        self.heard(watcher_out, "focus=Dock")

        self.display.type("w")
        typed = self.poll("the list narrowed to Work", lambda t: ("text", "Search", "w") in t["children"])
        self.assertEqual(typed["children"][1], ("list", "All, 1 result", ""))
        self.assertEqual(typed["rows"], [("Work", "Workspace, 1 of 1", True, True)])
        self.heard(watcher_out, "value=w")
        self.heard(watcher_out, "name=All, 1 result")

        self.display.key("BackSpace")
        self.display.type("do")
        self.poll("Docs and Dock", lambda t: [r[0] for r in t["rows"]] == ["Docs", "Dock"])
        self.display.key("Down")
        said = self.poll("Dock highlighted again", lambda t: highlighted(t) == "Dock")["focus"]

        # What was said to be highlighted is what starts.
        self.display.key("Return")
        result = run.wait(30)
        self.assertEqual((result.status, result.stdout), (0, "Launching Tool: %s\n" % said), result)
        self.assertTrue(wait_file(run.path("m-dock"), timeout=15), "Dock's command did not run")


def uia_tree(display):
    """The UIA client's elements below the window, as (depth, control type,
    name, has keyboard focus, position in set, size of set, item status)."""
    r = subprocess.run(["wine", UIA_CLIENT, harness.WINDOW_TITLE], env=display.env(), stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=60)
    out = []
    for line in r.stdout.splitlines():
        key, _, value = line.partition("=")
        if key == "element":
            depth, kind, name, focus, position, size, status = value.split("|")
            if int(depth) > 0:
                out.append((int(depth), int(kind), name, focus == "1", int(position), int(size), status))
    return out


class Uia(Reader):
    read = uia_tree

    def test_tree_and_properties_follow_the_keys(self):
        if not UIA_CLIENT:
            self.skipTest("no UI Automation client (ZYL_E2E_WIN_UIA)")
        run = self.new_run()
        run.config = scenario_config(run)
        run.start()
        run.wait_window()
        menu = [(1, LIST, "Menu", False, 0, 0, "")] + [
            (2, LIST_ITEM, name, i == 0, i + 1, 4, "") for i, name in enumerate(["All", "Games", "Tools", "Workspaces"])]
        self.poll("the menu", lambda t: t == menu)
        self.display.key("Return", "Down")
        listed = [(1, EDIT, "Search", False, 0, 0, ""), (1, LIST, "All, 4 results", False, 0, 0, ""),
                  (2, LIST_ITEM, "Docs", False, 1, 4, ""), (2, LIST_ITEM, "Dock", True, 2, 4, "missing"),
                  (2, LIST_ITEM, "Game", False, 3, 4, ""), (2, LIST_ITEM, "Work", False, 4, 4, "")]
        self.poll("the All list, Dock highlighted", lambda t: t == listed)
        self.display.type("w")
        self.poll("the list narrowed to Work", lambda t: t[1:] == [(1, LIST, "All, 1 result", False, 0, 0, ""),
                                                                   (2, LIST_ITEM, "Work", True, 1, 1, "")])
        self.display.key("Escape", "Escape")
        result = run.wait(30)
        self.assertEqual(result.status, 0, result)


def main():
    global OPTIONS
    OPTIONS, rest = harness.launcher_options()
    test_e2e.OPTIONS = OPTIONS  # the runs of its E2E class
    missing = harness.missing_tools(OPTIONS.wm)
    if missing or not CLIENT:
        print("SKIP: the MSAA test needs %s" % (", ".join(missing) or "ZYL_E2E_WIN_MSAA (msaa_client_win.exe)"))
        return harness.SKIP
    return harness.run_tests(__name__, rest)


if __name__ == "__main__":
    sys.exit(main())
