#!/usr/bin/env python3
"""End-to-end tests of one launcher at a time: a start while a launcher is
open, or still starting, opens no window of its own. It brings that launcher
to the front with the keyboard, hands it the keys it took, in order, and ends
with status 0, printing nothing. A launcher that was killed leaves nothing
that stops the next start.

usage: test_instance.py --exe PATH [--runner, --target, --wm, --setup, --teardown as for test_e2e.py]
                        [unittest args: a class or Class.test name]

Under Wine (--target windows) the window probe (ZYL_E2E_WIN_PROBE) tells the
launcher's windows, focus and foreground, and ZYL_E2E_WIN_FOCUS names the
other program whose window has the focus (focus_window_win.exe).

Exits with 77 (skip) when Xvfb, xdotool, xev or the window manager are missing.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_typeahead  # noqa: E402  (its configuration of marker tools)

OPTIONS = harness.Options()  # set by main
# "say" + Return starts "Say hello": a lost "s" starts Relay, a doubled one
# "Essay later", a lost or late Return nothing.
NAMES = ["Terminal", "Relay", "Say hello", "Essay later"]
SAY = ["s", "a", "y", "Return"]
OTHER_TITLE = "zyl other"


# Under Wine, keys typed 1 ms apart while the keyboard focus moves from one
# Wine program's window to another's reach the keyboard hooks out of order
# (traced: "s" released, "a", "y", Return, then "s" pressed), with times that
# do not restore the order, most likely because each Wine process passes on
# the X events of its own windows at its own pace. On Windows all input
# comes from one queue and no program sees that; so under Wine these cases
# type keys no less than 20 ms apart.
WINE_MIN_KEY_GAP_MS = 20


def wine():
    return OPTIONS.target.name == "windows"


def key_gaps(gaps):
    """The gaps between keys a case types, in ms: under Wine none below
    WINE_MIN_KEY_GAP_MS (each gap once)."""
    if not wine():
        return gaps
    return tuple(dict.fromkeys(max(gap, WINE_MIN_KEY_GAP_MS) for gap in gaps))


class Start:
    """One start of the launcher with the tools NAMES, each leaving a marker
    file. `hook_report`: under Wine, Wine reports the start's keyboard hook
    on its standard error (WINEDEBUG=+hook), so that keys are typed once
    the start takes them; its standard error is then not its own alone."""

    def __init__(self, stack, display, hook_report=False):
        env = {"WINEDEBUG": "+hook"} if hook_report and wine() else {}
        self.run = stack.enter_context(
            harness.LauncherRun(display, OPTIONS.exe, OPTIONS.runner, OPTIONS.target, env=env))
        self.markers = {name: self.run.path("started-%d" % i) for i, name in enumerate(NAMES)}
        self.run.config = test_typeahead.config([(name, self.markers[name]) for name in NAMES])

    def start(self):
        self.run.start()
        return self

    def started(self, expect):
        """The tools this start started: once `expect`'s marker is there."""
        return sorted(name for name, marker in self.markers.items()
                      if harness.wait_file(marker, 3.0 if name == expect else 0.0))


class OtherWindow:
    """Another program's window with the keyboard focus, as the terminal or
    the desktop a launcher is started over has it: on X11 a window of the
    harness's own (a GrabWatch, which also sees the keyboard grabbed), or
    an xev window, which the window manager also makes the active window;
    under Wine a Win32 window (focus_window_win.exe) that prints what is
    typed into it."""

    def __init__(self, display, managed=False):
        self.display = display
        self.watch = self.xev = self.proc = None
        if wine():
            self.proc = harness.WinFocusWindow(display, OPTIONS.runner, OPTIONS.target, OTHER_TITLE)
        elif managed:
            self.xev = harness._spawn(["xev", "-name", OTHER_TITLE], env=display.env(),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.win = display.wait_window(OTHER_TITLE)
            display.x("xdotool", "windowactivate", "--sync", str(self.win), check=False)
            display.x("xdotool", "windowfocus", "--sync", str(self.win))
        else:
            self.watch = harness.GrabWatch(display.name)
            self.win = self.watch.win

    def has_focus(self):
        if wine():
            return self.proc.has_focus()
        return self.display.focus_window() == self.win and (not self.xev or self.display.active_window() == self.win)

    def wait_taken(self, run):
        """Returns once the started launcher `run` takes the keys typed."""
        if self.watch:
            self.watch.wait_grab()
        else:
            OPTIONS.target.wait_typeahead(run)

    def typed(self):
        """Under Wine, the characters that reached this window (it is closed
        first); elsewhere nothing is known of them."""
        return self.proc.typed() if self.proc else ""

    def close(self):
        if self.watch:
            self.watch.close()
        harness._stop(self.xev)
        if self.proc:
            self.proc.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


class OneLauncher(unittest.TestCase):
    """One display for the class; each case starts fresh launchers."""

    display = None

    @classmethod
    def setUpClass(cls):
        cls.display = OPTIONS.new_display().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.display.__exit__(None, None, None)

    def launcher_windows(self):
        """How many windows of the launcher the display shows (under Wine,
        as Win32 counts them)."""
        if wine():
            return int(OPTIONS.target._probe(self.display).get("count", "0"))
        return len(self.display.find_windows())

    def wait_alone(self, run, timeout=15):
        """Waits for the later start `run` to end, counting the launcher's
        windows meanwhile; returns its Result and the most windows seen."""
        most = [0]

        def ended():
            most[0] = max(most[0], self.launcher_windows())
            return not run.running()
        harness._poll("", ended, timeout, fail=False)
        result = run.wait(0)
        return result, max(most[0], self.launcher_windows())

    def open_first(self, stack):
        first = Start(stack, self.display).start()
        win = first.run.wait_window()
        first.run.wait_pixel(win, 5, 5, (30, 60, 150))  # its first frame: it answers from then on
        return first, win

    def assert_said_nothing(self, result, stderr_too=True):
        self.assertEqual(result.status, 0, result)
        self.assertEqual(result.stdout, "", result)
        if stderr_too:
            self.assertEqual(result.stderr, "", result)

    def assert_launches(self, run, expect):
        """`run` started exactly `expect` (None: nothing) and ended by itself."""
        result = run.run.wait(timeout=10)
        self.assertEqual(run.started(expect), [expect] if expect else [], result)
        self.assertEqual(result.status, 0, result)
        self.assertEqual(result.stdout, "Launching Tool: %s\n" % expect if expect else "", result)

    def say(self, delay_ms=20):
        self.display.x("xdotool", "key", "--delay", str(delay_ms), *SAY)

    @contextlib.contextmanager
    def saying(self, delay_ms):
        """Types "say" + Return meanwhile; waits for the last key on leaving."""
        typing = harness._spawn(["xdotool", "key", "--delay", str(delay_ms)] + SAY, env=self.display.env())
        try:
            yield
        finally:
            typing.wait(30)

    def test_a_second_start_opens_no_window_and_says_nothing(self):
        """The first is open and has the keyboard; a second start ends with
        status 0, nothing on its standard output or error, and there is
        never more than the first's window. The first goes on as before."""
        with contextlib.ExitStack() as stack:
            first, win = self.open_first(stack)
            second = Start(stack, self.display).start()
            result, most = self.wait_alone(second.run)
            self.assert_said_nothing(result)
            self.assertEqual(most, 1, "launcher windows seen while the second start ran")
            self.assertTrue(first.run.running(), first.run.output("stderr"))
            self.assertTrue(OPTIONS.target.window_facts(self.display, win)["focused"])
            self.say()
            self.assert_launches(first, "Say hello")

    def test_the_first_comes_to_the_front_with_the_keyboard(self):
        """Another window has the focus (and, with a window manager, is the
        active window) when the second start comes: the first is then the
        active window with the keyboard focus, still above the others, and
        what is typed goes to it."""
        with contextlib.ExitStack() as stack:
            first, win = self.open_first(stack)
            other = stack.enter_context(OtherWindow(self.display, managed=True))
            self.assertTrue(other.has_focus())
            self.assertFalse(OPTIONS.target.window_facts(self.display, win)["focused"])
            second = Start(stack, self.display).start()
            result, most = self.wait_alone(second.run)
            self.assert_said_nothing(result)
            self.assertEqual(most, 1)
            facts = harness._watch(lambda: OPTIONS.target.window_facts(self.display, win),
                                   lambda f: f["focused"] and f["active"], 5)
            self.assertTrue(facts["focused"] and facts["active"] and facts["on_top"], facts)
            self.say()
            self.assert_launches(first, "Say hello")
            self.assertEqual(other.typed(), "")

    def test_keys_typed_at_once_after_a_second_start_land_in_the_first(self):
        """Another window has the focus; "say" + Return typed from the moment
        the second start takes the keyboard, 1 (not under Wine, see
        WINE_MIN_KEY_GAP_MS), 20 and 80 ms apart: some while the second start holds
        them, some after it has ended. The first starts "Say hello", exactly,
        and the second nothing."""
        for delay in key_gaps((1, 20, 80)):
            with self.subTest(delay=delay), contextlib.ExitStack() as stack:
                first, win = self.open_first(stack)
                other = stack.enter_context(OtherWindow(self.display))
                second = Start(stack, self.display, hook_report=True).start()
                other.wait_taken(second.run)
                with self.saying(delay):
                    result, most = self.wait_alone(second.run)
                self.assert_said_nothing(result, stderr_too=not wine())
                self.assertLessEqual(most, 1)  # the first's; it may have closed on Return
                self.assertEqual(other.typed(), "")
                self.assert_launches(first, "Say hello")
                self.assertEqual(second.started(None), [])

    def test_a_second_start_while_the_first_is_still_starting(self):
        """The second start comes once the first has taken the keyboard,
        before its window is up; "say" + Return typed at once, 1 (not under
        Wine, see WINE_MIN_KEY_GAP_MS) and 100 ms apart (then partly after the
        first's window is up). One window only, the first's; it starts "Say
        hello"."""
        for delay in key_gaps((1, 100)):
            with self.subTest(delay=delay), contextlib.ExitStack() as stack:
                other = stack.enter_context(OtherWindow(self.display))
                first = Start(stack, self.display, hook_report=True).start()
                other.wait_taken(first.run)
                second = Start(stack, self.display, hook_report=True).start()
                if wine():  # its code runs only a while after its start
                    other.wait_taken(second.run)
                with self.saying(delay):
                    result, most = self.wait_alone(second.run)
                self.assert_said_nothing(result, stderr_too=not wine())
                self.assertLessEqual(most, 1)
                self.assert_launches(first, "Say hello")
                self.assertEqual(second.started(None), [])

    def test_two_starts_at_once_open_one_window(self):
        """Two starts at the same moment: one opens its window, the other
        ends with status 0, having said nothing; what is typed then goes to
        the window."""
        with contextlib.ExitStack() as stack:
            a = Start(stack, self.display).start()
            b = Start(stack, self.display).start()
            harness._poll("one of the two starts to end", lambda: not a.run.running() or not b.run.running(), 15)
            ended, open_one = (a, b) if not a.run.running() else (b, a)
            result, most = self.wait_alone(ended.run, 0)
            self.assert_said_nothing(result)
            win = open_one.run.wait_window()
            open_one.run.wait_pixel(win, 5, 5, (30, 60, 150))
            self.assertEqual(self.launcher_windows(), 1)
            harness._watch(lambda: OPTIONS.target.window_facts(self.display, win)["focused"], bool, 5)
            self.say()
            self.assert_launches(open_one, "Say hello")
            self.assertEqual(ended.started(None), [])

    def test_after_the_first_was_killed_the_next_start_opens_its_window(self):
        """The first is killed (SIGKILL: no chance to clean up); the next
        start opens its window and works."""
        with contextlib.ExitStack() as stack:
            first, win = self.open_first(stack)
            os.killpg(first.run.proc.pid, signal.SIGKILL)
            first.run.wait(10)
            self.assertEqual(self.display.wait_gone(), [])
            after = Start(stack, self.display).start()
            win = after.run.wait_window()
            after.run.wait_pixel(win, 5, 5, (30, 60, 150))
            harness._watch(lambda: OPTIONS.target.window_facts(self.display, win)["focused"], bool, 5)
            self.say()
            self.assert_launches(after, "Say hello")

    def test_a_launcher_that_does_not_answer_leaves_the_start_its_own_window(self):
        """The first is stopped (SIGSTOP) and cannot answer: the second start
        gives up waiting after a couple of seconds and opens its own window,
        which works; the first goes on once continued."""
        with contextlib.ExitStack() as stack:
            first, win = self.open_first(stack)
            os.killpg(first.run.proc.pid, signal.SIGSTOP)
            stack.callback(lambda: first.run.running() and os.killpg(first.run.proc.pid, signal.SIGCONT))
            second = Start(stack, self.display).start()
            harness._poll("the second start's own window", lambda: self.launcher_windows() == 2, 15)
            own = [w for w in self.display.find_windows() if w != win][0]
            second.run.wait_pixel(own, 5, 5, (30, 60, 150))
            harness._watch(lambda: OPTIONS.target.window_facts(self.display, own)["focused"], bool, 5)
            self.say()
            self.assert_launches(second, "Say hello")
            os.killpg(first.run.proc.pid, signal.SIGCONT)
            harness._watch(lambda: OPTIONS.target.window_facts(self.display, win)["focused"], bool, 5)
            self.say()
            self.assert_launches(first, "Say hello")


def main():
    global OPTIONS
    OPTIONS, rest = harness.launcher_options()
    test_typeahead.OPTIONS = OPTIONS
    missing = harness.missing_tools(OPTIONS.wm) + [t for t in ("xev",) if not shutil.which(t)]
    if missing:
        print("SKIP: one-launcher tests need %s (Debian: xvfb xdotool x11-utils openbox)" % ", ".join(missing))
        return harness.SKIP
    return harness.run_tests(__name__, rest)


if __name__ == "__main__":
    sys.exit(main())
