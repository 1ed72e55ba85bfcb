#!/usr/bin/env python3
"""End-to-end tests of the launcher started and ended in unfriendly ways:
standard streams closed by its starter, its window destroyed by another
client, its X server gone.

usage: test_start_conditions.py --exe PATH [unittest args]

Exits with 77 (skip) when Xvfb, xdotool or openbox are missing.
"""

import argparse
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

EXE = None
TARGET = harness.PosixTarget()


def config(tools=(), workspaces=()):
    return {
        "run_items": {"tools": [{"name": n, "validate_path": "/", "cmd": c} for n, c in tools],
                      "games": [], "workspaces": [{"name": n, "cmds": list(c)} for n, c in workspaces]},
        "settings": {
            "visuals": {
                "colors": {"background": [30, 60, 150], "text": [240, 200, 40], "selected": [255, 80, 80],
                           "available": [80, 220, 120], "missing": [150, 150, 150]},
                "sizes": {"window_width": 400, "window_height": 100, "heading_font_size": 24,
                          "item_font_size": 20, "spacing": 10, "padding": 10},
            },
            "paths": {"steam": "/nonexistent/steam"},
        },
    }


class ClosedStreams(unittest.TestCase):
    """A stream the starter closed must not be taken by the X connection: the
    report line (or a failure line) written into it would hang the launcher."""

    display = None

    @classmethod
    def setUpClass(cls):
        cls.display = harness.Display(wm="openbox").__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.display.__exit__(None, None, None)

    def test_each_closed_stream(self):
        for stream in ("<&-", ">&-", "2>&-"):
            with self.subTest(stream=stream):
                runner = ["sh", "-c", 'exec "$1" %s' % stream, "sh", "{exe}"]
                with harness.LauncherRun(self.display, EXE, runner=runner, target=TARGET) as run:
                    marker = run.path("started")
                    # Report lines on standard output, a failed start on
                    # standard error, then a start that works.
                    run.config = config(workspaces=[("W", ["/nonexistent/program.exe", TARGET.marker_cmd(marker)])])
                    run.start()
                    run.wait_window()
                    self.display.x("xdotool", "key", "--delay", "30", "Return", "Return")
                    result = run.wait(timeout=10)
                    self.assertEqual(result.status, 0, result)
                    self.assertTrue(harness.wait_file(marker, 3), result)


class ClosedFromOutside(unittest.TestCase):
    """However the window goes, the launcher ends promptly with status 0 and
    prints nothing."""

    def test_window_destroyed_by_another_client(self):
        with harness.Display(wm="openbox") as display:
            with harness.LauncherRun(display, EXE, target=TARGET, config=config(tools=[("A", "true")])) as run:
                run.start()
                win = run.wait_window()
                display.x("xdotool", "windowclose", str(win))
                result = run.wait(timeout=5)
                self.assertEqual((result.status, result.stdout, result.stderr), (0, "", ""), result)

    def test_x_server_gone(self):
        with harness.Display(wm="openbox") as display:
            with harness.LauncherRun(display, EXE, target=TARGET, config=config(tools=[("A", "true")])) as run:
                run.start()
                run.wait_window()
                display.xvfb.kill()
                result = run.wait(timeout=5)
                self.assertEqual((result.status, result.stdout, result.stderr), (0, "", ""), result)


def main():
    global EXE
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--exe", required=True)
    opts, rest = parser.parse_known_args()
    EXE = os.path.abspath(opts.exe)
    missing = harness.missing_tools("openbox")
    if missing:
        print("SKIP: these tests need %s (Debian: xvfb xdotool x11-utils openbox)" % ", ".join(missing))
        return harness.SKIP
    return harness.run_tests(__name__, rest)


if __name__ == "__main__":
    sys.exit(main())
