#!/usr/bin/env python3
"""End-to-end tests of the launcher's first promise: every key typed lands, in
order, also when typed before the window appears or faster than frames.

usage: test_typeahead.py --exe PATH [--runner, --target, --wm, --setup, --teardown as for test_e2e.py]
                         [unittest args: a class or Class.test name]

Exits with 77 (skip) when Xvfb, xdotool, xev or the window manager are missing.
"""

import contextlib
import shutil
import subprocess
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

OPTIONS = harness.Options()  # set by main
XK_EDIAERESIS = 0xEB
SIZES = {"window_width": 400, "window_height": 100, "heading_font_size": 24,
         "item_font_size": 20, "spacing": 10, "padding": 10}


def config(tools):
    """Tools given as (name, marker file): each one creates its marker."""
    return {
        "run_items": {
            "tools": [{"name": name, "validate_path": "/", "cmd": OPTIONS.target.marker_cmd(marker)}
                      for name, marker in tools],
            "games": [], "workspaces": [],
        },
        "settings": {
            "visuals": {
                "colors": {"background": [30, 60, 150], "text": [240, 200, 40], "selected": [255, 80, 80],
                           "available": [80, 220, 120], "missing": [150, 150, 150]},
                "sizes": SIZES,
            },
            "paths": {"steam": "/nonexistent/steam"},
        },
    }


class Keys(unittest.TestCase):
    """One display for the class; each case is a fresh launcher whose tools
    leave marker files, so what was started shows which text was typed."""

    display = None

    @classmethod
    def setUpClass(cls):
        # Under Wine the layout is Wine's to follow, and each of its
        # processes reads it when it starts: "ë" is given its spare key
        # before the display's Wine session. (Given while launchers run, it
        # was now and then followed by minutes in which no key typed before
        # the window reached any hook; given between a session's start and
        # a launcher's, the two disagreed on the key.)
        wine = OPTIONS.target.name == "windows"
        cls.display = OPTIONS.new_display(spare_keys=(XK_EDIAERESIS,) if wine else ()).__enter__()

    @contextlib.contextmanager
    def ediaeresis_key(self):
        """A key typing "ë": the display's own where it has one, else a spare
        key given it now (call `give()`, at the moment wanted) and taken
        back at the end."""
        given = []

        def give():
            if XK_EDIAERESIS not in self.display.spare and not given:
                given.append(self.display.map_spare_key(XK_EDIAERESIS))
        try:
            yield give
        finally:
            for code in given:
                self.display.unmap_key(code)

    @classmethod
    def tearDownClass(cls):
        cls.display.__exit__(None, None, None)

    def launch(self, names, send, before_window=None, expect=None, watch=None):
        """Starts the launcher with tools `names`; `before_window(run)` is called at
        once after the start, `send(run)` once its window is up (if given).
        Asserts that exactly the tool `expect` was started (none for None) and
        that the launcher ended by itself. On X11 a window of the harness's
        own (`watch`, else a new GrabWatch) has the focus until then, as the
        terminal the launcher is started from would."""
        with contextlib.ExitStack() as stack, \
                harness.LauncherRun(self.display, OPTIONS.exe, OPTIONS.runner, OPTIONS.target) as run:
            if OPTIONS.target.name == "posix":
                run.grab_watch = watch or stack.enter_context(harness.GrabWatch(self.display.name))
            markers = {name: run.path("started-%d" % i) for i, name in enumerate(names)}
            run.config = config([(name, markers[name]) for name in names])
            run.start()
            if before_window:
                before_window(run)
            if send:
                run.wait_window()
                send(run)
            result = run.wait(timeout=10)
            started = sorted(name for name, marker in markers.items()
                             if harness.wait_file(marker, 2.0 if name == expect else 0.0))
            self.assertEqual(started, [expect] if expect else [], result)
            self.assertEqual(result.status, 0, result)
            if expect:
                self.assertEqual(result.stdout, "Launching Tool: %s\n" % expect, result)
            return result

    def test_keys_typed_at_once_after_start_are_kept(self):
        """'say' + Return sent 0, 50 and 150 ms after the launcher takes the
        keyboard (under Wine: after Wine reports its keyboard hook), ten times
        each: every run starts "Say hello". "Relay" comes first and holds
        "ay": a lost first key starts it. Keys sent at the instant of the
        exec race the launcher's start-up, which a loaded machine may lose
        whatever the launcher does: bench/startup/typeahead.sh measures that
        race."""
        for delay in (0.0, 0.05, 0.15):
            for attempt in range(10):
                def type_now(run, delay=delay):
                    OPTIONS.target.wait_typeahead(run)
                    time.sleep(delay)
                    self.display.x("xdotool", "key", "--delay", "5", "s", "a", "y", "Return")
                with self.subTest(delay=delay, attempt=attempt):
                    self.launch(["Terminal", "Relay", "Say hello", "Essay later"], None, before_window=type_now,
                                expect="Say hello")

    def test_keys_typed_ahead_are_translated_as_the_window_would(self):
        """Typed before the window: a capital (Shift), Control+A, which types
        no text but selects what was typed, and a character the layout
        lacks, given to a spare key while the keyboard is taken (so the
        launcher must see the layout change; under Wine the key has it from
        the start, see setUpClass). "ë" replaces the selection:
        only "Ünïë" holds it and comes first. Without the selection the
        search is "Zoë" (only "Zoë plain" holds it); a lost or plain "ë"
        starts that or nothing."""
        with self.ediaeresis_key() as give_key:
            def type_ahead(run):
                OPTIONS.target.wait_typeahead(run)
                self.display.type("Zo")
                self.display.x("xdotool", "key", "ctrl+a")
                give_key()
                self.display.x("xdotool", "key", "ediaeresis")
                self.display.x("xdotool", "key", "Return")
            self.launch(["\u00dcn\u00ef\u00eb", "Zo\u00eb plain"], None, before_window=type_ahead,
                        expect="\u00dcn\u00ef\u00eb")

    def test_keys_typed_once_another_client_lets_go_are_kept(self):
        """Another client holds the keyboard as the launcher starts (the
        hotkey that started it, say) and gives it back once the launcher has
        started: the launcher tries again until the keyboard is its own, and
        the keys typed from then on, before its window is up, are kept."""
        if OPTIONS.target.name != "posix":
            self.skipTest("another client's grab is an X11 matter")
        with harness.GrabWatch(self.display.name) as watch:
            holder = self.display.hold_keyboard()
            try:
                watch.wait_grab()  # the holder's

                def let_go_then_type(run):
                    # Whether the launcher's first try comes before or after
                    # this, the keys typed once it has the keyboard are kept.
                    holder.release()
                    OPTIONS.target.wait_typeahead(run)  # the launcher's
                    self.display.x("xdotool", "key", "--delay", "5", "s", "a", "y", "Return")
                self.launch(["Terminal", "Relay", "Say hello"], None, before_window=let_go_then_type,
                            expect="Say hello", watch=watch)
            finally:
                holder.release()

    def test_a_key_held_from_before_the_start_never_acts(self):
        """Return still held from the terminal that started the launcher,
        auto-repeating (every 20 ms after 50 ms here), and let go only once
        five of its repeats have reached the window: its repeats and its release
        belong to someone else's press, so the menu stays as it was. Taken
        as presses, the repeats would open All and start "Terminal" at once.
        Then real keys act as usual: Return opens All, Down and Return start
        its second entry (a lost Return would open Games instead)."""
        self.display.set_autorepeat(50, 20)
        self.display.x("xdotool", "keydown", "Return")
        try:
            def let_go_then_choose(run):
                # Auto-repeats reaching the window, not a time: a slow
                # machine must not let go before any came.
                with harness.GrabWatch(self.display.name, own_window=False) as watch:
                    watch.wait_key_presses(5, alive=run.running)
                self.assertTrue(run.running(), "the held key's repeats acted: %s" % run.output("stdout"))
                self.display.x("xdotool", "keyup", "Return")
                self.display.x("xdotool", "key", "--delay", "20", "Return", "Down", "Return")
            self.launch(["Terminal", "Say hello"], let_go_then_choose, expect="Say hello")
        finally:
            self.display.x("xdotool", "keyup", "Return", check=False)
            self.display.set_autorepeat(660, 40)

    def test_keys_rolled_over_a_held_key_are_kept_and_its_next_press_acts(self):
        """Return still held from the terminal while the name is typed (a
        fast typist's roll: the typing stops Return's auto-repeat): the name
        is kept, Return's release is not ours, and its next press starts the
        entry. Its release comes while the keyboard is still taken, or only
        once the window has it, where the window's toolkit alone would drop
        it (a release of a key it never saw pressed)."""
        self.display.set_autorepeat(50, 20)
        try:
            for released_in_window in (False, True):
                def type_rolled(run, released_in_window=released_in_window):
                    OPTIONS.target.wait_typeahead(run)
                    self.display.x("xdotool", "key", "--delay", "5", "s", "a", "y")
                    if released_in_window:
                        run.wait_window()
                        OPTIONS.target.wait_keyboard_given_back(run)
                    self.display.x("xdotool", "keyup", "Return")
                    self.display.x("xdotool", "key", "Return")
                self.display.x("xdotool", "keydown", "Return")
                try:
                    with self.subTest(released_in_window=released_in_window):
                        self.launch(["Terminal", "Relay", "Say hello"], None, before_window=type_rolled,
                                    expect="Say hello")
                finally:
                    self.display.x("xdotool", "keyup", "Return", check=False)
        finally:
            self.display.set_autorepeat(660, 40)

    def test_a_chord_begun_before_the_window_has_the_keyboard_acts_whole(self):
        """"zo" typed ahead, Control pressed then and held until the window
        has the keyboard focus, A, Control let go, "q", Return: Control+A
        selected "zo" and "q" replaced it, so "Quartz" starts. A chord whose
        modifier came from type-ahead and its key from the window would
        select nothing: "zoq" or "zoaq" match nothing."""
        def chord(run):
            OPTIONS.target.wait_typeahead(run)
            self.display.x("xdotool", "key", "--delay", "5", "z", "o")
            self.display.x("xdotool", "keydown", "ctrl")
            try:
                win = run.wait_window()
                harness._poll("the launcher's window to have the keyboard focus",
                              lambda: OPTIONS.target.window_facts(self.display, win)["focused"], 15)
                self.display.x("xdotool", "key", "a")
            finally:
                self.display.x("xdotool", "keyup", "ctrl")
            self.display.x("xdotool", "key", "--delay", "5", "q", "Return")
        self.launch(["Zoo", "Quartz"], None, before_window=chord, expect="Quartz")

    def test_a_modifier_taken_ahead_and_let_go_in_the_window_holds_nothing_back(self):
        """"zo" typed ahead and Control pressed ahead; once the keyboard is
        the window's, A (Control+A selects "zo"), Control let go there, then
        "ë" on a key the toolkit has no name for, and Return: "ë" replaced
        the selection, so "Noël" starts. Control's release reaches the
        window only: taken as still held, the "ë" would be dropped and "Zoo"
        start. The spare key has its character from before the start, so
        every program knows it (Wine reads the layout when a process starts)."""
        with self.ediaeresis_key() as give_key:
            give_key()

            def chord(run):
                OPTIONS.target.wait_typeahead(run)
                self.display.x("xdotool", "key", "--delay", "5", "z", "o")
                self.display.x("xdotool", "keydown", "ctrl")
                try:
                    OPTIONS.target.wait_keyboard_given_back(run)
                    self.display.x("xdotool", "key", "a")
                finally:
                    self.display.x("xdotool", "keyup", "ctrl")
                self.display.x("xdotool", "key", "--delay", "5", "ediaeresis", "Return")
            self.launch(["Zoo", "No\u00ebl"], None, before_window=chord, expect="No\u00ebl")

    def test_a_burst_on_the_menu_arrives_whole(self):
        # The decoy comes first and holds every shorter prefix: a lost last
        # character starts it, any other loss or swap starts nothing.
        burst = "qwertyuiopasdfghjklz"
        self.launch(["qwertyuiopasdfghjklx", burst],
                    lambda run: self.display.x("xdotool", "key", "--delay", "1", *burst, "Return"),
                    expect=burst)

    def test_a_burst_on_a_list_arrives_whole(self):
        burst = "mnbvcxzlkjhgfdsapoiu"

        def send(run):
            self.display.x("xdotool", "key", "Return")  # All
            self.display.x("xdotool", "key", "--delay", "1", *burst, "Return")
        self.launch(["mnbvcxzlkjhgfdsapoix", burst], send, expect=burst)

    def test_an_edit_right_after_a_character_acts_after_it(self):
        """x, BackSpace, y at 1 ms: the search is "y", on the menu and on a list."""
        names = ["xenon", "yak"]
        self.launch(names, lambda run: self.display.x(
            "xdotool", "key", "--delay", "1", "x", "BackSpace", "y", "Return"), expect="yak")

        def on_list(run):
            self.display.x("xdotool", "key", "Return")  # All
            self.display.x("xdotool", "key", "--delay", "1", "x", "BackSpace", "y", "Return")
        self.launch(names, on_list, expect="yak")

    def test_arrows_and_characters_act_in_the_order_sent(self):
        # "a" keeps ab1..ab3; Down, Down reach ab3; "b" keeps the same rows;
        # Up goes back to ab2.
        def send(run):
            self.display.x("xdotool", "key", "--delay", "1", "a", "Down", "Down", "b", "Up", "Return")
        self.launch(["ab1", "ab2", "ab3", "zz"], send, expect="ab2")

    def test_keys_typed_before_the_start_stay_where_they_were_typed(self):
        """A key typed into another window before the launcher starts is that
        window's: the launcher opens on its menu, where Return opens All."""
        xev = harness._spawn(["xev", "-name", "earlier"], env=self.display.env(),
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            win = self.display.wait_window("earlier")
            self.display.x("xdotool", "windowactivate", "--sync", str(win), check=False)
            self.display.x("xdotool", "windowfocus", "--sync", str(win))
            self.display.x("xdotool", "key", "q")

            def send(run):
                # On the menu Return opens All; had "q" reached the launcher,
                # it would start the "q" tool here.
                self.display.x("xdotool", "key", "Return", "Escape", "Escape")
            self.launch(["quit marker"], send, expect=None)
        finally:
            harness._stop(xev)
        seen = xev.stdout.read().decode(errors="replace")
        self.assertIn("(keysym 0x71, q)", seen)


def main():
    global OPTIONS
    OPTIONS, rest = harness.launcher_options()
    missing = harness.missing_tools(OPTIONS.wm) + [t for t in ("xev",) if not shutil.which(t)]
    if missing:
        print("SKIP: type-ahead tests need %s (Debian: xvfb xdotool x11-utils openbox)" % ", ".join(missing))
        return harness.SKIP
    return harness.run_tests(__name__, rest)


if __name__ == "__main__":
    sys.exit(main())
