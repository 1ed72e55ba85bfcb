#!/usr/bin/env python3
"""End-to-end tests of the launcher: the real program on a virtual X display,
driven by the keyboard, judged by its output, exit status, window and pixels.

usage: test_e2e.py --exe PATH [--runner 'wine' | --runner 'wine explorer /desktop=z,1280x800 {exe}']
                   [--target posix|windows] [--wm openbox|none]
                   [--setup CMD] [--teardown CMD]   (per display, e.g. wineserver -p / -k)
                   [unittest args: a class or Class.test name]

Exits with 77 (skip) when Xvfb, xdotool or the window manager are missing.
"""

import copy
import ctypes
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import likeness  # noqa: E402
from harness import close_to, wait_file  # noqa: E402

OPTIONS = harness.Options()  # set by main

BACKGROUND = [30, 60, 150]
TEXT = [240, 200, 40]
CLEAR_RGB = (9, 9, 9)
ROW_COLOURS = {"selected": (255, 80, 80), "available": (80, 220, 120), "missing": (150, 150, 150)}
# The theme's own: what is typed into the search field, its selection.
FIELD_TEXT = (180, 180, 180)
FIELD_SELECTION = (0, 92, 128)
SIZES = {"window_width": 400, "window_height": 100, "heading_font_size": 24,
         "item_font_size": 20, "spacing": 10, "padding": 10}


def make_config(tools=(), games=(), workspaces=(), sizes=None, steam="/nonexistent/steam"):
    return {
        "run_items": {"tools": list(tools), "games": list(games), "workspaces": list(workspaces)},
        "settings": {
            "visuals": {
                "colors": dict({"background": BACKGROUND, "text": TEXT},
                               **{k: list(v) for k, v in ROW_COLOURS.items()}),
                "sizes": dict(SIZES, **(sizes or {})),
            },
            "paths": {"steam": steam},
        },
    }


def menu_height(sizes, rows=4):
    s = dict(SIZES, **sizes)
    return max(rows * (s["item_font_size"] + s["spacing"]) + s["padding"] * 6, s["window_height"])


class E2E(unittest.TestCase):
    """One display (Xvfb + window manager) per test class."""

    display = None

    @classmethod
    def setUpClass(cls):
        cls.display = OPTIONS.new_display().__enter__()

    @classmethod
    def tearDownClass(cls):
        if cls.display:
            cls.display.__exit__(None, None, None)

    def setUp(self):
        # A window left by an earlier case would be found instead of this case's.
        self.assertEqual(self.display.find_windows(), [], "a launcher window is still open")

    def new_run(self, display=None, **kw):
        """A launcher run on this class's display (or the one given), ended and
        removed when the test ends; not started yet."""
        run = harness.LauncherRun(display or self.display, OPTIONS.exe, OPTIONS.runner, OPTIONS.target, **kw)
        self.addCleanup(run.__exit__, None, None, None)
        return run

    def run_launcher(self, **kw):
        return self.new_run(**kw).start()

    def open_drawn(self, run):
        """Waits for the window and its first drawn frame (the panel's fill in
        the top-right corner, where no text goes)."""
        win = run.wait_window()
        geometry = run.wait_pixel(win, -8, 8, BACKGROUND)
        return win, geometry

    def wait_gone(self, timeout=5.0):
        self.assertEqual(self.display.wait_gone(timeout=timeout), [], "the window is still there")

    def finish(self, run, timeout=15):
        result = run.wait(timeout)
        self.assertIsNotNone(result.status, "the launcher did not end: %r" % result)
        return result

    def bands(self, win, colours, join=0):
        """The horizontal bands of the window's pixels holding any of `colours`
        (row text), top to bottom, as (first y, last y) inside the window; and
        the window's height. Bands at most `join` pixels apart are one (a
        letter and its accents)."""
        x, y, w, h = self.display.geometry(win)
        img = self.display.screenshot(x, y, w, h)
        inked = []
        for yy in range(h):
            inked.append(any(close_to(img.at(x + xx, y + yy), rgb, 8)
                             for xx in range(0, w, 1) for rgb in colours))
        out, start = [], None
        for yy, ink in enumerate(inked + [False]):
            if ink and start is None:
                start = yy
            elif not ink and start is not None:
                if out and start - out[-1][1] <= join + 1:
                    start = out.pop()[0]
                out.append((start, yy - 1))
                start = None
        return out, h


class Exit(E2E):
    """Escape on the menu closes the window; the program ends with status 0."""

    def test_escape_on_menu(self):
        for mode in ("held", "quick"):
            with self.subTest(keys=mode):
                run = self.run_launcher(config=make_config(tools=[
                    {"name": "t", "validate_path": "/", "cmd": "true"}]))
                self.open_drawn(run)
                if mode == "held":
                    self.display.key("Escape")
                else:
                    self.display.key_quick("Escape")
                result = self.finish(run)
                self.assertEqual(result.status, 0, result)
                self.assertEqual(result.stdout, "", result)
                self.wait_gone()

    def test_arguments_are_ignored(self):
        run = self.run_launcher(config=make_config(), args=["--help", "-x", "Tools"])
        self.open_drawn(run)
        self.display.key("Escape")
        result = self.finish(run)
        self.assertEqual((result.status, result.stdout), (0, ""), result)


class Launch(E2E):
    """Choosing an entry with the keyboard starts it, reports it and closes."""

    def make_run(self):
        # The run's work directory is known only after it exists, so the
        # configuration is written in two steps: paths first, then the file.
        run = self.new_run()
        t = OPTIONS.target
        p = run.path
        os.mkdir(p("dir with blank"))
        recorder = t.recorder(p("dir with blank"), p("tool-args"))
        steam = t.recorder(run.work, p("steam-args"), name="steam")
        game_script = t.marker_script(run.work, p("m-gamma"))
        # The second command keeps its leading blanks in the report line.
        run.ws_cmds = [t.marker_cmd(p("m-ws1")), "  " + t.marker_cmd(p("m-ws2")), t.marker_cmd(p("m-ws3"))]
        tools = [{"name": "alpha marker", "validate_path": "/", "cmd": t.marker_cmd(p("m-alpha"))}]
        if recorder:
            tools.append({"name": "beta args", "validate_path": "/nonexistent",
                          "cmd": recorder.replace(" ", "%space%") + ' a "b c"'})
        games = [{"name": "gamma script", "path": t.host_path(game_script)}]
        if steam:
            games.append({"name": "delta steam", "steam_appid": "570", "path": "/nonexistent"})
        run.config = make_config(
            tools=tools, games=games,
            workspaces=[{"name": "epsilon ws", "cmds": run.ws_cmds}],
            steam=t.host_path(steam) if steam else "/nonexistent/steam")
        return run

    def read_lines(self, path):
        with open(path) as f:
            return f.read().splitlines()

    def launch(self, run, typed, keys, quick=False):
        run.start()
        self.open_drawn(run)
        if typed:
            self.display.type(typed, lasting=OPTIONS.target.name == "posix")
        if quick:
            self.display.key_quick(*keys)
        else:
            self.display.key(*keys)
        result = self.finish(run)
        self.assertEqual(result.status, 0, result)
        self.wait_gone()
        return result

    def test_typed_name_then_enter(self):
        for typed, quick in (("alpha marker", False), ("ALPHA", False), ("alpha", True)):
            with self.subTest(typed=typed, quick_keys=quick):
                run = self.make_run()
                result = self.launch(run, typed, ["Return"], quick)
                self.assertEqual(result.stdout, "Launching Tool: alpha marker\n", result)
                self.assertTrue(wait_file(run.path("m-alpha")), "the tool's command did not run")

    def test_typed_text_arrives_whole(self):
        # The decoy comes first and matches the text without its first letter,
        # so a lost first letter (the menu's key opening the list) launches it.
        t = OPTIONS.target
        for typed in ("alpha", "alpha marker"):
            with self.subTest(typed=typed):
                run = self.new_run()
                run.config = make_config(tools=[
                    {"name": "xlpha marker", "validate_path": "/", "cmd": t.marker_cmd(run.path("m-decoy"))},
                    {"name": "alpha marker", "validate_path": "/", "cmd": t.marker_cmd(run.path("m-alpha"))}])
                result = self.launch(run, typed, ["Return"])
                self.assertEqual(result.stdout, "Launching Tool: alpha marker\n", result)
                self.assertTrue(wait_file(run.path("m-alpha")))

    def test_keys_through_the_categories(self):
        def ws_report(run):
            return "Launching Workspace: epsilon ws\n" + "".join("  Running: %s\n" % c for c in run.ws_cmds)

        cases = [
            # (what, keys, stdout, files that must appear, {args file: expected lines})
            ("Games is the second entry; its first row", ["Down", "Return", "Return"],
             "Launching Game: gamma script\n", ["m-gamma"], {}),
            ("Steam game: -applaunch and the id", ["Down", "Return", "Down", "Return"],
             "Launching Game: delta steam\n", [], {"steam-args": ["-applaunch", "570"]}),
            ("Up on the first game wraps to the last", ["Down", "Return", "Up", "Return"],
             "Launching Game: delta steam\n", [], {"steam-args": ["-applaunch", "570"]}),
            ("Tools is the third entry; program file with arguments",
             ["Down", "Down", "Return", "Down", "Return"],
             "Launching Tool: beta args\n", [], {"tool-args": ["a", "b c"]}),
            ("Up on the menu wraps to Workspaces; every command runs", ["Up", "Return", "Return"],
             ws_report, ["m-ws1", "m-ws2", "m-ws3"], {}),
            ("Escape on a list goes back to the menu, first entry highlighted",
             ["Down", "Return", "Escape", "Return", "Return"],
             "Launching Tool: alpha marker\n", ["m-alpha"], {}),
            ("All lists tools, then games, then workspaces", ["Return", "Down", "Down", "Down", "Return"],
             "Launching Game: delta steam\n", [], {"steam-args": ["-applaunch", "570"]}),
        ]
        for quick in (False, True):
            for what, keys, stdout, files, arg_files in cases:
                with self.subTest(what, quick_keys=quick):
                    run = self.make_run()
                    if "beta args" not in str(run.config) and arg_files:
                        self.skipTest("no argument recorder for target %s" % OPTIONS.target.name)
                    result = self.launch(run, None, keys, quick)
                    self.assertEqual(result.stdout, stdout(run) if callable(stdout) else stdout, result)
                    for f in files:
                        self.assertTrue(wait_file(run.path(f)), "%s was not created" % f)
                    for f, lines in arg_files.items():
                        self.assertTrue(wait_file(run.path(f)), "%s was not written" % f)
                        # The recorder may still be writing.
                        got = harness._watch(lambda: self.read_lines(run.path(f)),
                                             lambda got: got == lines, 1.0)
                        self.assertEqual(got, lines)


class ConfigErrors(E2E):
    """A configuration that cannot be loaded: a report on standard error,
    a non-zero status, and no window."""

    def check_refused(self, run):
        # Watched until the launcher ends or a window shows (for 10 s at most).
        seen = harness._watch(self.display.find_windows,
                              lambda windows: windows or not run.running(), 10)
        result = run.wait(2)
        seen += self.display.find_windows()
        self.assertNotIn(result.status, (0, None), result)
        self.assertTrue(result.stderr.startswith("Failed to load config: "), result)
        self.assertGreater(len(result.stderr.strip()), len("Failed to load config:"), result)
        self.assertEqual(result.stdout, "", result)
        self.assertEqual(seen, [], "a window appeared")

    def test_refused(self):
        valid = make_config()
        cases = [
            ("missing", None, None),
            ("missing beside the program, valid in the working directory", None, valid),
            ("not JSON", b'{"run_items": {"tools": [}', None),
            ("empty file", b"", None),
            ("a required field missing", b'{"run_items": {"tools": [], "games": []}}', None),
            ("byte-order mark", b"\xef\xbb\xbf" + json_bytes(valid), None),
            ("a colour out of range", json_bytes(with_color(valid, "text", [256, 0, 0])), None),
        ]
        for what, raw, cwd_config in cases:
            with self.subTest(what):
                run = self.run_launcher(raw_config=raw, cwd_config=cwd_config)
                self.check_refused(run)

    def test_working_directory_config_ignored(self):
        # A broken file in the working directory must not stop a good one
        # beside the program.
        run = self.run_launcher(config=make_config(), cwd_config='{"broken"')
        self.open_drawn(run)
        self.display.key("Escape")
        result = self.finish(run)
        self.assertEqual(result.status, 0, result)


def pointer_cursor(display_name):
    """The pointer's cursor on the display as XFixes gives it: its size, hot
    spot and pixels (libXfixes comes with Mesa's GLX)."""
    x11, xfixes = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXfixes.so.3")

    class CursorImage(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                    ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                    ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                    ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise RuntimeError("cannot open display %s" % display_name)
    try:
        image = xfixes.XFixesGetCursorImage(display)
        if not image:
            return None
        c = image.contents
        shape = (c.width, c.height, c.xhot, c.yhot, tuple(c.pixels[i] for i in range(c.width * c.height)))
        x11.XFree(image)
        return shape
    finally:
        x11.XCloseDisplay(display)


def json_bytes(obj):
    return json.dumps(obj).encode()


def with_color(config, name, value):
    c = copy.deepcopy(config)
    c["settings"]["visuals"]["colors"][name] = value
    return c


class Window(E2E):
    """The window as the window manager and the screen see it."""

    def facts(self, win, accept=lambda facts: True, timeout=0.0):
        """The target's facts about the window (harness.PosixTarget.window_facts),
        read until `accept` holds them or `timeout` seconds have passed."""
        return harness._watch(lambda: OPTIONS.target.window_facts(self.display, win), accept, timeout, 0.1)

    def test_title_and_focus(self):
        run = self.run_launcher(config=make_config())
        win = run.wait_window()
        # Focus may follow the map by a moment; it must come without any click.
        facts = self.facts(win, lambda f: f["focused"] and f["active"], timeout=3)
        self.assertEqual(facts["title"], harness.WINDOW_TITLE, facts)
        self.assertTrue(facts["focused"], "the window does not have the keyboard focus: %r" % facts)
        self.assertTrue(facts["active"], "the window is not the active window: %r" % facts)
        self.display.key("Escape")
        self.assertEqual(self.finish(run).status, 0)

    def test_undecorated_and_on_top(self):
        run = self.run_launcher(config=make_config())
        win = run.wait_window()
        facts = self.facts(win)
        self.assertTrue(facts["undecorated"], facts)
        self.assertTrue(facts["on_top"], facts)
        self.display.key("Escape")
        self.assertEqual(self.finish(run).status, 0)

    def test_size_and_position(self):
        cases = [
            # sizes, rows after Enter on All (None: stay on the menu)
            ({"window_height": 100}, None),  # the menu's rows make it taller than window_height
            ({"window_height": 300}, None),  # window_height is the floor
            ({"window_width": 640, "window_height": 120, "padding": 8}, None),
            ({"window_height": 200}, 12),    # a long list grows it downwards
            ({"window_height": 300}, 0),     # an empty list counts one row: window_height wins
        ]
        for sizes, rows in cases:
            with self.subTest(sizes=sizes, rows=rows):
                s = dict(SIZES, **sizes)
                tools = [{"name": "tool %02d" % i, "validate_path": "/", "cmd": "true"}
                         for i in range(rows or 0)]
                run = self.run_launcher(config=make_config(tools=tools, sizes=sizes))
                win, _ = self.open_drawn(run)
                # Centred for the initial size, then the top edge stays put.
                x0 = (harness.SCREEN_W - s["window_width"]) // 2
                y0 = (harness.SCREEN_H - s["window_height"]) // 2
                want = (x0, y0, s["window_width"], menu_height(sizes))
                self.assertEqual(self.display.wait_geometry(win, want), want)
                if rows is not None:
                    self.display.key("Return")
                    want = (x0, y0, s["window_width"], menu_height(sizes, max(rows, 1)))
                    self.assertEqual(self.display.wait_geometry(win, want), want)
                    self.display.key("Escape")  # back to the menu: the window shrinks again
                    want = (x0, y0, s["window_width"], menu_height(sizes))
                    self.assertEqual(self.display.wait_geometry(win, want), want)
                self.display.key("Escape")
                self.assertEqual(self.finish(run).status, 0)
                self.wait_gone()

    def test_panel_pixels(self):
        for padding in (10, 0):
            with self.subTest(padding=padding):
                run = self.run_launcher(config=make_config(sizes={"padding": padding}))
                win, (x, y, w, h) = self.open_drawn(run)
                x, y, w, h = self.display.wait_geometry(win, (x, y, w, menu_height({"padding": padding})))
                img = self.display.screenshot(x, y, w, h)

                def px(rx, ry):
                    return img.at(x + (rx if rx >= 0 else w + rx), y + (ry if ry >= 0 else h + ry))

                # The 1-pixel border in the text colour, 1 pixel inside the edge.
                for where in ((1, h // 2), (-2, h // 2), (w // 2, 1), (w // 2, -2), (1, 1), (-2, -2)):
                    self.assertTrue(close_to(px(*where), TEXT), "border at %r is %r" % (where, px(*where)))
                # The fill inside it, away from the text (which is drawn on the left).
                for where in ((-3, 2), (-3, -3), (-8, h // 2), (-40, -8), (-8, 30)):
                    self.assertTrue(close_to(px(*where), BACKGROUND), "fill at %r is %r" % (where, px(*where)))
                # Outside the border only the clear colour shows.
                for where in ((0, h // 2), (-1, h // 2), (w // 2, 0), (w // 2, -1)):
                    self.assertTrue(close_to(px(*where), CLEAR_RGB, 3), "margin at %r is %r" % (where, px(*where)))
                # Some text was drawn on the panel (the heading and the entries).
                text_like = sum(1 for yy in range(h // 4, h - 4) for xx in range(4, w // 2)
                                if close_to(px(xx, yy), TEXT, 40))
                self.assertGreater(text_like, 50, "no text in the text colour on the menu")
                self.display.key("Escape")
                self.assertEqual(self.finish(run).status, 0)
                self.wait_gone()


    def test_drawn_again_when_its_pixels_are_lost(self):
        """A frame that looks like the one on screen is not drawn again; but
        when the window is hidden and shown from outside (its pixels lost),
        the panel must come back although nothing in it changed."""
        if OPTIONS.target.name != "posix":
            self.skipTest("the window is hidden from outside through X11 on Linux only")
        run = self.run_launcher(config=make_config())
        win, _ = self.open_drawn(run)
        time.sleep(0.3)  # frames enough for the picture to settle
        self.display.x("xdotool", "windowunmap", "--sync", str(win))
        self.display.x("xdotool", "windowmap", "--sync", str(win))
        run.wait_pixel(win, -8, 8, BACKGROUND, timeout=3)
        self.display.key("Escape")
        self.assertEqual(self.finish(run).status, 0)

    def test_pointer_over_the_search_field_is_the_text_beam(self):
        """The mouse cursors are made once the window has settled: over the
        search field the pointer shows the text beam, below it another."""
        if OPTIONS.target.name != "posix":
            self.skipTest("the pointer's cursor is read through XFixes on Linux only")
        run = self.run_launcher(config=make_config(tools=[{"name": "a tool", "validate_path": "/", "cmd": "true"}]))
        win, _ = self.open_drawn(run)
        self.display.key("Down", "Down", "Return")  # the Tools list, its search field on top
        x, y, w, h = self.display.geometry(win)
        below = (x + w // 2, y + h - 4)
        field = (x + 60, y + 18)

        def cursor_at(point):
            self.display.x("xdotool", "mousemove", str(point[0]), str(point[1]))
            return pointer_cursor(self.display.env()["DISPLAY"])
        # The beam differs from what is shown below the rows once the loop has
        # made the cursors and a frame has seen the pointer over the field.
        seen = harness._watch(lambda: (cursor_at(below), cursor_at(field)), lambda c: c[0] != c[1], 10, 0.1)
        self.assertTrue(seen[0] != seen[1], "the same cursor over the search field as below the rows: "
                        "size and hot spot %r" % ((seen[0] or ())[:4],))
        self.display.key("Escape", "Escape")
        self.assertEqual(self.finish(run).status, 0)

    def wait_row_colours(self, win, present, absent, timeout=5.0):
        """Waits until the window shows each row colour in `present` (more
        than 30 pixels) and none in `absent`."""
        def counts():
            img = OPTIONS.target.capture(self.display, win)
            pixels = [img.data[i:i + 3] for i in range(0, img.width * img.height * 3, 3)]
            return {name: sum(1 for p in pixels if close_to(p, rgb, 8)) for name, rgb in ROW_COLOURS.items()}

        def right(found):
            return all(found[n] > 30 for n in present) and all(found[n] < 5 for n in absent)
        found = harness._watch(counts, right, timeout, 0.1)
        self.assertTrue(right(found), "rows: want %s, not %s; pixels seen %r" % (present, absent, found))

    def test_row_colours(self):
        # The Tools list: an available tool, then one whose validate_path is
        # missing. Large rows: a thin font (Dear ImGui's own, where the
        # system's is missing) leaves few pixels in the exact colour.
        tools = [{"name": "here", "validate_path": "/", "cmd": "true"},
                 {"name": "gone", "validate_path": "/nonexistent/zyl", "cmd": "true"}]
        run = self.run_launcher(config=make_config(tools=tools, sizes={"item_font_size": 32}))
        win, _ = self.open_drawn(run)
        self.display.key("Down", "Down", "Return")

        # First row highlighted, the missing one in its colour.
        self.wait_row_colours(win, present=["selected", "missing"], absent=["available"])
        self.display.key("Down")
        # Now the available one is unselected, the missing one highlighted.
        self.wait_row_colours(win, present=["selected", "available"], absent=["missing"])
        self.display.key("Return")  # a missing tool still starts
        result = self.finish(run)
        self.assertEqual((result.status, result.stdout), (0, "Launching Tool: gone\n"), result)

    def test_row_follows_its_file_while_nothing_is_typed(self):
        """The window left alone (no frame for input) still follows the file
        system: a tool's file made, then removed, turns its row available,
        then missing again."""
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "tool")
            tools = [{"name": "here", "validate_path": "/", "cmd": "true"},
                     {"name": "later", "validate_path": path, "cmd": "true"}]
            run = self.run_launcher(config=make_config(tools=tools, sizes={"item_font_size": 32}))
            win, _ = self.open_drawn(run)
            self.display.key("Down", "Down", "Return")
            self.wait_row_colours(win, present=["selected", "missing"], absent=["available"])
            open(path, "w").close()
            self.wait_row_colours(win, present=["selected", "available"], absent=["missing"])
            os.remove(path)
            self.wait_row_colours(win, present=["selected", "missing"], absent=["available"])
            self.display.key("Escape", "Escape")
            self.assertEqual(self.finish(run).status, 0)


class LongLists(E2E):
    """Rows are never cut, and the highlighted row is always on screen."""

    def test_compact_sizes_keep_every_row_whole(self):
        for sizes in ({"padding": 4, "spacing": 4, "item_font_size": 16},
                      {"padding": 6, "spacing": 2, "item_font_size": 14}):
            with self.subTest(sizes=sizes):
                tools = [{"name": "tool %02d" % i, "validate_path": "/", "cmd": "true"} for i in range(12)]
                run = self.run_launcher(config=make_config(tools=tools, sizes=sizes))
                win, _ = self.open_drawn(run)
                self.display.key("Return")  # All: twelve rows
                colours = (ROW_COLOURS["available"], ROW_COLOURS["selected"])

                def whole(found):
                    bands, h = found
                    # Twelve rows of text, the last one ending above the
                    # bottom padding (not against the border, not beyond it).
                    return len(bands) == 12 and bands[-1][1] < h - 1 - 2 - sizes["padding"] // 2
                found = harness._watch(lambda: self.bands(win, colours), whole, 5.0)
                self.assertTrue(whole(found), "rows (first y, last y) and window height: %r" % (found,))
                self.assertGreaterEqual(found[1], menu_height(sizes, 12))  # the formula stays the floor
                self.display.key("Escape", "Escape")
                self.assertEqual(self.finish(run).status, 0)
                self.wait_gone()

    def test_highlight_stays_on_screen_when_the_window_is_capped(self):
        """60 rows ask for 60 x 30 + 60 = 1860 points: more than the screen.
        After each key the highlighted row is on screen, where the key put
        it, and stays there in the frames that follow (a panel pulled back
        to its top by the search field showed it for a frame at most)."""
        tools = [{"name": "tool %02d" % i, "validate_path": "/", "cmd": "true"} for i in range(60)]
        run = self.run_launcher(config=make_config(tools=tools))
        win, _ = self.open_drawn(run)
        self.display.key("Return")
        selected = (ROW_COLOURS["selected"],)

        def seen():
            return self.bands(win, selected)

        def visible(found):
            return len(found[0]) == 1
        # Wrap to the last row, up one, down to the last, wrap to the first, up to the last again.
        for keys, where in ((("Up",), "bottom"), (("Up",), "bottom"), (("Down",), "bottom"),
                            (("Down",), "top"), (("Up",), "bottom")):
            self.display.key(*keys)
            found = harness._watch(seen, visible, 5.0)
            self.assertTrue(visible(found), "after %s: bands of the highlight %r" % (keys, found))
            (band,), h = found
            self.assertEqual(band[0] > h * 3 // 4 if where == "bottom" else band[1] < h // 4, True,
                             "after %s: the highlight at %r in a window %d high" % (keys, band, h))
            for _ in range(4):
                self.assertEqual(seen(), found, "after %s: the highlight moved or went" % (keys,))
        self.display.key("Return")  # the row seen highlighted is the one started
        result = self.finish(run)
        self.assertEqual((result.status, result.stdout), (0, "Launching Tool: tool 59\n"), result)

    def test_typed_name_starts_its_entry_among_100000(self):
        # Typed at 30 ms a key: every key lands, in order, however long the list.
        tools = [{"name": "tool %06d" % i, "validate_path": "/", "cmd": "true"} for i in range(100000)]
        run = self.run_launcher(config=make_config(tools=tools))
        self.open_drawn(run)
        self.display.x("xdotool", "key", "--delay", "30", *"016234", "Return", timeout=30)
        result = self.finish(run, timeout=30)
        self.assertEqual((result.status, result.stdout), (0, "Launching Tool: tool 016234\n"), result)


class Scripts(E2E):
    """Names in many scripts (tests/data/multi-script): each row shows ink and
    no character is without a font; typed pictographs and ideographs find
    their entries."""

    def multi_script_config(self, run):
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "multi-script",
                            "config_zyl_run.json")
        with open(path, encoding="utf-8") as f:
            names = json.load(f)["run_items"]
        cmd = OPTIONS.target.marker_cmd(run.path("started"))
        for entry in names["tools"]:
            entry["cmd"] = cmd
        for entry in names["workspaces"]:
            entry["cmds"] = [cmd]
        return make_config(names["tools"], names["games"], names["workspaces"]), names

    def row_bands(self, win, want, timeout=5.0):
        """Bands of row-coloured ink, once there are `want` of them."""
        colours = (ROW_COLOURS["available"], ROW_COLOURS["selected"])
        found = harness._watch(lambda: self.bands(win, colours, join=3), lambda f: len(f[0]) == want, timeout)
        self.assertEqual(len(found[0]), want, "rows of ink (first y, last y): %r" % (found[0],))
        return found[0]

    def test_every_name_is_drawn(self):
        run = self.new_run()
        run.config, names = self.multi_script_config(run)
        run.start()
        win, _ = self.open_drawn(run)
        self.display.key("Return")  # All: every entry
        count = sum(len(names[k]) for k in ("tools", "games", "workspaces"))
        self.row_bands(win, count)
        self.display.key("Escape", "Escape")
        result = self.finish(run)
        self.assertEqual(result.status, 0, result)
        self.assertNotIn("No font has", result.stderr, result)

    def test_typed_pictograph_and_ideographs_find_their_entries(self):
        for typed, rows, launched in (("\U0001F3AE", 2, "Launching Tool: \U0001F3AE Arena\n"),
                                      ("\u65E5\u672C", 2, "Launching Tool: \u65E5\u672C\u306E\u30B2\u30FC\u30E0\n")):
            with self.subTest(typed=typed):
                run = self.new_run()
                run.config, _ = self.multi_script_config(run)
                run.start()
                win, _ = self.open_drawn(run)
                # On the menu: opens All, searching for it.
                self.display.type(typed, lasting=OPTIONS.target.name == "posix")
                self.row_bands(win, rows)
                self.display.key("Return")
                result = self.finish(run)
                self.assertEqual((result.status, result.stdout), (0, launched), result)
                self.wait_gone()

    def test_without_any_font_the_built_in_one_draws(self):
        if OPTIONS.target.name != "posix":
            self.skipTest("fontconfig's configuration is emptied on Linux only")
        conf = os.path.join(harness._mkdtemp("fonts-"), "empty.conf")
        with open(conf, "w") as f:
            f.write('<?xml version="1.0"?>\n<fontconfig></fontconfig>\n')
        run = self.new_run(config=make_config(tools=[{"name": "Tool", "validate_path": "/", "cmd": "true"}]),
                           env={"FONTCONFIG_FILE": conf})
        run.start()
        self.open_drawn(run)
        self.display.key("Escape")
        result = self.finish(run)
        self.assertEqual(result.status, 0, result)
        self.assertIn("No usable font found, using the built-in font\n", result.stderr, result)


def em_pixels(path, index, pixels):
    """The em, in pixels, of a face set as the launcher sets it: `pixels` from
    its ascent to its descent (hhea), as stb_truetype's pixel height is."""
    with open(path, "rb") as f:
        data = f.read()
    start = struct.unpack(">I", data[12 + 4 * index:16 + 4 * index])[0] if data[:4] == b"ttcf" else 0
    tables = {}
    for i in range(struct.unpack(">H", data[start + 4:start + 6])[0]):
        record = data[start + 12 + 16 * i:start + 28 + 16 * i]
        tables[record[:4]] = struct.unpack(">I", record[8:12])[0]
    upem = struct.unpack(">H", data[tables[b"head"] + 18:tables[b"head"] + 20])[0]
    ascent, descent = struct.unpack(">hh", data[tables[b"hhea"] + 4:tables[b"hhea"] + 8])
    return pixels * upem / (ascent - descent)


class Shaping(E2E):
    """Rows of names in scripts that need shaping look like pango-view's
    rendering of the same text in the same font and size, and a deliberately
    unshaped rendering (the characters one by one, unjoined, left to right,
    as the launcher drew them before it shaped) does not."""

    NAMES = ["\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",  # Arabic
             "\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd \u05e2\u05b2\u05dc\u05b5\u05d9\u05db\u05b6\u05dd",  # Hebrew, points
             "\u0939\u093f\u0928\u094d\u0926\u0940 \u0915\u094d\u0937\u0924\u094d\u0930\u093f\u092f",  # Devanagari
             "\u0ba4\u0bae\u0bbf\u0bb4\u0bcd \u0b95\u0bca\u0ba3\u0bcd\u0b9f\u0bbe\u0b9f\u0bcd\u0b9f\u0bae\u0bcd",  # Tamil
             "\u1019\u103c\u1014\u103a\u1019\u102c\u1005\u102c",  # Myanmar
             "\u05de\u05e9\u05d7\u05e7 2048 Deluxe \u05d2\u05e8\u05e1\u05d4 3"]  # Hebrew, digits, Latin

    @classmethod
    def setUpClass(cls):
        if OPTIONS.target.name != "posix":
            raise unittest.SkipTest("pango-view renders with the host's fonts: Linux only")
        for tool in ("pango-view", "fc-match"):
            if not shutil.which(tool):
                raise unittest.SkipTest("%s is missing (Debian: pango1.0-tools, fontconfig)" % tool)
        super().setUpClass()

    def pango(self, text, pixels, shaped=True, face=None):
        """pango-view's rendering of one line in the system's bold sans-serif
        (or the face given: family, file, index) at the launcher's size, black
        on white, as coverage. Unshaped: each character rendered alone and set
        beside the one before, in the order stored, as a program that does not
        shape draws them."""
        weight = "Bold" if face is None else "Regular"
        face = face or subprocess.run(["fc-match", "-f", "%{family[0]}\t%{file}\t%{index}", "sans-serif:bold"],
                                      capture_output=True, text=True, check=True).stdout.split("\t")
        em = em_pixels(face[1], int(face[2]), pixels)
        folder = harness._mkdtemp("pango-")
        parts = [text] if shaped else list(text)
        files = []
        for i, part in enumerate(parts):
            files.append(os.path.join(folder, "%d.png" % i))
            subprocess.run(["pango-view", "-q", "--font=%s %s %.3fpx" % (face[0], weight, em), "--hinting=none",
                            "--antialias=gray", "--margin=%d" % (4 if shaped else 0), "--background=white",
                            "--foreground=black", "--output=" + files[-1], "--text=" + part], check=True, timeout=60)
        if not shaped:
            files.append(os.path.join(folder, "line.png"))
            subprocess.run(["convert"] + files[:-1] + ["-background", "white", "+append", files[-1]],
                           check=True, timeout=60)
        return likeness.from_file(files[-1])

    def row_coverage(self, name, keys=("Down", "Down", "Return")):
        """The launcher's row of one tool `name`, on the list the keys open
        (the menu's third entry: Tools), as coverage."""
        run = self.new_run(config=make_config(tools=[{"name": name, "validate_path": "/", "cmd": "true"}]))
        run.start()
        win, _ = self.open_drawn(run)
        self.display.key(*keys)
        colour = ROW_COLOURS["selected"]
        found = harness._watch(lambda: self.bands(win, [colour], join=8), lambda f: len(f[0]) == 1, 5.0)
        self.assertEqual(len(found[0]), 1, "one row of ink: %r" % (found[0],))
        top, bottom = found[0][0]
        x, y, w, _ = self.display.geometry(win)
        image = OPTIONS.target.capture(self.display, win)
        self.display.key("Escape", "Escape")
        self.assertEqual(self.finish(run).status, 0)
        self.wait_gone()
        # Inside the panel's border.
        return likeness.from_image(image, x + 4, y + max(top - 2, 0), w - 8, bottom - top + 5, colour, BACKGROUND)

    def test_search_field_shows_typed_text_shaped_caret_and_selection_in_place(self):
        """Arabic typed into the search field: drawn joined and right to left
        as pango-view draws it, the caret (after the last character typed)
        at the text's left end, and Control+A's selection over the glyphs."""
        name = self.NAMES[0]
        run = self.new_run(config=make_config(tools=[{"name": name, "validate_path": "/", "cmd": "true"}]))
        run.start()
        win, _ = self.open_drawn(run)
        self.display.type(name)  # on the menu: opens All, searching for it
        x, y, w, h = self.display.geometry(win)

        def field(image):
            """The field's line (the first ink of the field's colour, inside
            the border): its top and bottom, and its inked columns."""
            ink = likeness.from_image(image, x, y, w, h // 2, FIELD_TEXT, BACKGROUND)
            rows = [yy for yy in range(4, ink.height) if any(ink.at(xx, yy) > 0.5 for xx in range(4, w - 4))]
            top = bottom = rows[0]
            while bottom + 1 in rows:
                bottom += 1
            columns = {xx for xx in range(4, w - 4) if any(ink.at(xx, yy) > 0.5 for yy in range(top, bottom + 1))}
            return top, bottom, columns

        # The caret blinks: the columns inked in one frame and not in another.
        frames = []

        def blinked(image):
            frames.append(field(image))
            return any(f[2] != frames[-1][2] for f in frames)

        harness._watch(lambda: OPTIONS.target.capture(self.display, win), blinked, 10.0)
        shown = max(frames, key=lambda f: len(f[2]))
        hidden = min(frames, key=lambda f: len(f[2]))
        caret = sorted(shown[2] - hidden[2])
        self.assertTrue(caret, "no caret seen blinking")
        top, bottom, text = hidden[0], hidden[1], sorted(hidden[2])
        left, right = text[0], text[-1]
        self.assertLessEqual(caret[-1], left + 1, "the caret after right-to-left text stands at its left end: "
                                                  "caret %r, text %d..%d" % (caret, left, right))
        shot = harness._watch(lambda: OPTIONS.target.capture(self.display, win),
                              lambda img: field(img)[2] == hidden[2], 5.0)
        typed = likeness.from_image(shot, x + left - 2, y + top - 3, right - left + 5, bottom - top + 7,
                                    FIELD_TEXT, BACKGROUND)
        body = subprocess.run(["fc-match", "-f", "%{family[0]}\t%{file}\t%{index}", "sans-serif"],
                              capture_output=True, text=True, check=True).stdout.split("\t")
        reference = self.pango(name, 13, face=body)
        alike, why = likeness.compare(typed, reference)
        self.assertTrue(alike, why)

        self.display.key("ctrl+a")
        selected = harness._watch(
            lambda: OPTIONS.target.capture(self.display, win),
            lambda img: any(close_to(img.at(x + xx, y + (top + bottom) // 2), FIELD_SELECTION, 8) for xx in range(w)), 5.0)
        columns = [xx for xx in range(w) if close_to(selected.at(x + xx, y + (top + bottom) // 2), FIELD_SELECTION, 8)
                   or close_to(selected.at(x + xx, y + top - 1), FIELD_SELECTION, 8)]
        self.assertTrue(columns, "no selection drawn")
        where = "selection %d..%d, text %d..%d" % (columns[0], columns[-1], left, right)
        self.assertLessEqual(abs(columns[0] - left), 3, where)
        self.assertLessEqual(abs(columns[-1] - right), 3, where)
        self.display.key("Escape", "Escape")
        self.assertEqual(self.finish(run).status, 0)
        self.wait_gone()

    def test_all_list_pictograph_stays_at_the_row_start(self):
        """On the All list a right-to-left name keeps its kind's pictograph at
        the row's left: the row ends with the name as the Tools list draws it."""
        name = self.NAMES[0]
        alone = self.row_coverage(name).cropped()
        row = self.row_coverage(name, keys=("Return",)).cropped()
        self.assertGreater(row.width, alone.width + 8, "no pictograph before the name")
        end = likeness.Coverage(alone.width, row.height,
                                [row.at(x, y) for y in range(row.height)
                                 for x in range(row.width - alone.width, row.width)])
        alike, why = likeness.compare(end, alone)
        self.assertTrue(alike, "the All row does not end with the name: " + why)

    def test_rows_look_like_pango_and_unshaped_text_does_not(self):
        pixels = SIZES["item_font_size"]
        for name in self.NAMES:
            with self.subTest(name=name):
                reference = self.pango(name, pixels)
                unshaped = self.pango(name, pixels, shaped=False)
                alike, why = likeness.compare(unshaped, reference)
                self.assertFalse(alike, "the measure takes an unshaped rendering for a shaped one: " + why)
                alike, why = likeness.compare(self.row_coverage(name), reference)
                self.assertTrue(alike, why)


class OddSizes(E2E):
    """Sizes that make no sense still give a window that Escape closes. Each
    case gets a display of its own, so a case that overloads the X server
    cannot spoil the next one."""

    @classmethod
    def setUpClass(cls):
        pass

    def setUp(self):
        pass

    def test_odd_sizes_do_not_crash(self):
        every = lambda v: {k: v for k in SIZES}  # noqa: E731
        cases = [
            ("all 0", every(0)),
            ("all -5", every(-5)),
            ("all 1e38", every(1e38)),
            ("window 0 by 0", {"window_width": 0, "window_height": 0}),
            ("window -5 by 1e38", {"window_width": -5, "window_height": 1e38}),
            ("font sizes 0", {"heading_font_size": 0, "item_font_size": 0}),
            ("font sizes -5 and 1e38", {"heading_font_size": -5, "item_font_size": 1e38}),
            ("padding and spacing 1e38", {"padding": 1e38, "spacing": 1e38}),
            ("spacing -1e38 and padding 1e38", {"spacing": -1e38, "padding": 1e38}),
            ("tiny fractions", every(1e-30)),
        ]
        tools = [{"name": "tool", "validate_path": "/", "cmd": "true"}]
        for what, sizes in cases:
            with self.subTest(what), OPTIONS.new_display() as display:
                run = self.new_run(display, config=make_config(tools=tools, sizes=sizes)).start()
                win = run.wait_window()
                display.wait_focus(win, timeout=3)
                time.sleep(0.3)  # a few frames with these sizes
                if not run.running():
                    self.fail("the launcher ended on its own: %r" % run.wait(0))
                # Into a list and back, so a list frame is drawn with these sizes too.
                display.key("Return")
                time.sleep(0.3)
                if not run.running():
                    self.fail("the launcher ended on its own: %r" % run.wait(0))
                display.key("Escape", "Escape")
                result = self.finish(run)
                self.assertEqual(result.status, 0, result)


class HighDpi(E2E):
    """Sizes in the configuration are points: at 144 dpi (1.5 pixels per point)
    they become 1.5 times as many pixels. The resolution is Wine's setting,
    read when a Wine session starts, so it is set before this class's display
    starts one; the Windows build only."""

    DPI = 144

    @classmethod
    def setUpClass(cls):
        set_dpi = getattr(OPTIONS.target, "set_dpi", None)
        if set_dpi is None:
            raise unittest.SkipTest("the resolution is set for the Windows build under Wine only")
        set_dpi(cls.DPI)
        cls.addClassCleanup(set_dpi, None)  # after the display and its session have ended
        super().setUpClass()

    def test_sizes_in_points(self):
        # A 400x100-point window is 600 pixels wide; the menu (4 rows of 20 + 10
        # points, padding 10) makes it 270 high; it is centred for its initial
        # 600x150 pixels on the 1280x800 desktop.
        want = (340, 325, 600, 270)
        run = self.run_launcher(config=make_config(steam="C:\\nowhere\\steam.exe"))
        win = run.wait_window()
        got = self.display.wait_geometry(win, want, timeout=15)
        self.display.key("Escape")
        result = self.finish(run, timeout=10)
        self.assertEqual((got, result.status), (want, 0), result)


def main():
    global OPTIONS
    OPTIONS, rest = harness.launcher_options()
    missing = harness.missing_tools(OPTIONS.wm)
    if missing:
        print("SKIP: end-to-end tests need %s (Debian: xvfb xdotool x11-utils imagemagick openbox)"
              % ", ".join(missing))
        return harness.SKIP
    if not os.path.isfile(OPTIONS.exe):
        print("SKIP: no launcher at %s" % OPTIONS.exe)
        return harness.SKIP
    return harness.run_tests(__name__, rest)


if __name__ == "__main__":
    sys.exit(main())
