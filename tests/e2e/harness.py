"""Drives the real launcher on a virtual X display.

The display fixture starts Xvfb and a small window manager (openbox), so the
window's focus and always-on-top state can be read back from its properties.
Each run copies the launcher and its configuration into a fresh directory,
starts it from another working directory, and gives access to its window
(X properties, geometry, pixels) and keyboard (xdotool, through XTEST).

The launcher command is a parameter: on Linux the copied executable itself, for
the Windows build a prefix such as `wine`, with the copied `zyl_run.exe` after it.
"""

import argparse
import contextlib
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WINDOW_TITLE = "zyl_run GUI"
SCREEN_W, SCREEN_H = 1280, 800
# Display numbers this suite may use; another suite running at the same time
# uses other numbers (ZYL_E2E_DISPLAYS=FIRST-LAST, e.g. the Windows run's 90-95).
_first, _, _last = os.environ.get("ZYL_E2E_DISPLAYS", "80-89").partition("-")
DISPLAYS = range(int(_first), int(_last or _first) + 1)
SKIP = 77

REQUIRED_TOOLS = ["Xvfb", "xdotool", "xprop", "xwininfo", "import"]


def missing_tools(wm="openbox"):
    tools = REQUIRED_TOOLS + ([wm] if wm and wm != "none" else [])
    return [t for t in tools if shutil.which(t) is None]


class HarnessError(Exception):
    pass


def _poll(what, predicate, timeout, interval=0.02, fail=True):
    """Calls predicate until it returns something truthy; returns it. After
    `timeout` seconds raises HarnessError naming `what`, or with fail=False
    returns the last (falsy) value instead, for the caller to judge."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            if not fail:
                return value
            raise HarnessError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def _watch(read, accept, timeout, interval=0.05):
    """Reads a value until accept(value) holds or `timeout` seconds have passed;
    returns the last value read either way, for the caller's assertion to show."""
    last = []

    def accepted():
        last[:] = [read()]
        return accept(last[0])
    _poll("", accepted, timeout, interval, fail=False)
    return last[0]


def wait_file(path, timeout=5.0):
    """True once `path` exists, False if it does not within `timeout` seconds."""
    return _poll(path, lambda: os.path.exists(path), timeout, 0.05, fail=False)


_started = []  # every process this harness started, so an interrupted run can end them
_temp_dirs = []  # and every directory it made, so it can remove them
_session_dir = None


def _remove_orphans():
    """Removes the directories of earlier runs that were killed outright
    (SIGKILL leaves no chance to clean up): those named after a dead process."""
    base = tempfile.gettempdir()
    for name in os.listdir(base):
        m = re.match(r"zyl-e2e-(\d+)-", name)
        if not m:
            continue
        try:
            os.kill(int(m.group(1)), 0)
        except ProcessLookupError:
            shutil.rmtree(os.path.join(base, name), ignore_errors=True)
        except PermissionError:
            pass


def _mkdtemp(prefix):
    global _session_dir
    if _session_dir is None:
        _remove_orphans()
        _session_dir = tempfile.mkdtemp(prefix="zyl-e2e-%d-" % os.getpid())
        _temp_dirs.append(_session_dir)
    return tempfile.mkdtemp(prefix=prefix, dir=_session_dir)


def _spawn(args, **kw):
    proc = subprocess.Popen(args, start_new_session=True, **kw)
    _started.append(proc)
    return proc


def stop_all(*_signal_args):
    """Ends every process still running that this harness started (for a
    SIGTERM from CTest's timeout: nothing may be left behind)."""
    for proc in reversed(_started):
        _stop(proc, grace=1.0)
    for path in _temp_dirs:
        shutil.rmtree(path, ignore_errors=True)
    if _signal_args:
        os._exit(1)


def install_signal_handlers():
    signal.signal(signal.SIGTERM, stop_all)


def run_tests(module, args):
    """Runs the unittest cases of `module` (verbose, with `args`), then ends
    everything the harness started; returns the exit status."""
    import unittest
    install_signal_handlers()
    prog = unittest.main(module=module, argv=[sys.argv[0], "-v"] + list(args), exit=False)
    stop_all()
    return 0 if prog.result.wasSuccessful() else 1
    signal.signal(signal.SIGINT, stop_all)
    signal.signal(signal.SIGHUP, stop_all)


def _stop(proc, grace=3.0):
    """Ends one process we started (and its process group, which is its own)."""
    if proc is None or proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait(grace)


def _lock_pid(n):
    """The process named by the lock file of display n: None without a lock
    file, 0 while it is being written."""
    try:
        with open("/tmp/.X%d-lock" % n) as f:
            return int(f.read().strip())
    except FileNotFoundError:
        return None
    except (OSError, ValueError):
        return 0


def _display_in_use(n):
    """True when the lock file of display n names a live process. A stale lock
    (its server was killed) is left to Xvfb, which takes such a number over."""
    pid = _lock_pid(n)
    if pid is None:
        return False
    if pid == 0:
        return True  # being written right now
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


class Display:
    """Xvfb on a free display number of DISPLAYS, plus a window manager
    (`openbox`, or `none`). Use as a context manager; both are stopped at exit."""

    def __init__(self, wm="openbox", width=SCREEN_W, height=SCREEN_H, extra_xvfb_args=(),
                 setup=None, teardown=None, spare_keys=()):
        self.wm = wm
        # Keysyms given spare keys before `setup` runs, so that programs it
        # starts (a Wine session) read them with the layout: spare[keysym].
        self.spare_keys, self.spare = tuple(spare_keys), {}
        # Shell commands run once the display is up and before it is stopped,
        # with DISPLAY set (e.g. to keep a Wine session for the display).
        self.setup, self.teardown = setup, teardown
        self.width, self.height = width, height
        self.extra_xvfb_args = list(extra_xvfb_args)
        self.xvfb = None
        self.wm_proc = None
        self.name = None
        self.home = None
        self._lasting = {}  # character -> the spare key code type() gave it

    def env(self, base=None):
        env = dict(os.environ if base is None else base)
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        if self.home:
            env["HOME"] = self.home
            env["XDG_CONFIG_HOME"] = os.path.join(self.home, ".config")
            env["XDG_CACHE_HOME"] = os.path.join(self.home, ".cache")
        return env

    def x(self, *args, check=True, timeout=10):
        """Runs an X client (xdotool, xprop, ...) on this display; returns stdout."""
        r = subprocess.run(list(args), env=self.env(), capture_output=True, text=True, timeout=timeout)
        if check and r.returncode != 0:
            raise HarnessError("%s failed (%d): %s" % (" ".join(args), r.returncode, r.stderr.strip()))
        return r.stdout

    def _answers(self):
        r = subprocess.run(["xwininfo", "-root"], env=self.env(), capture_output=True, timeout=5)
        return r.returncode == 0

    def _start_xvfb(self):
        for n in DISPLAYS:
            if _display_in_use(n):
                continue
            self.name = ":%d" % n
            self.xvfb = _spawn(
                ["Xvfb", self.name, "-screen", "0", "%dx%dx24" % (self.width, self.height),
                 "-nolisten", "tcp", "-noreset"] + self.extra_xvfb_args,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # -noreset: without it the server resets whenever its last client
            # leaves (the probe below), refusing connections meanwhile.
            # Up: the display answers, and it is this Xvfb's (the lock names it;
            # another program may have started a server there since the check).
            # Ended: lost a race for this number, or failed; then the next one.
            state = _poll("Xvfb on " + self.name,
                          lambda: "ended" if self.xvfb.poll() is not None
                          else self._answers() and _lock_pid(n) == self.xvfb.pid and "up",
                          30, 0.05, fail=False)  # slow on a loaded machine
            if state == "up":
                return
            _stop(self.xvfb)
            self.xvfb = None
        raise HarnessError("no free X display among :%d..:%d" % (DISPLAYS[0], DISPLAYS[-1]))

    def _wm_ready(self):
        out = self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return "window id" in out

    def _start_wm(self):
        # A window manager that ended at once (it could not connect yet) is
        # started again rather than waited for.
        for _ in range(3):
            self.wm_proc = _spawn(
                [self.wm] + (["--sm-disable"] if self.wm == "openbox" else []),
                env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            state = _poll("the window manager",
                          lambda: "ended" if self.wm_proc.poll() is not None else self._wm_ready() and "up",
                          30, fail=False)
            if state == "up":
                return
            _stop(self.wm_proc)
        raise HarnessError("the window manager %s did not start on %s" % (self.wm, self.name))

    def __enter__(self):
        self.home = _mkdtemp("home-")
        try:
            self._start_xvfb()
            if self.wm and self.wm != "none":
                self._start_wm()
            for keysym in self.spare_keys:
                self.spare[keysym] = self.map_spare_key(keysym)
            if self.setup:
                subprocess.run(self.setup, shell=True, env=self.env(), check=True, timeout=120)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self.teardown and self.xvfb is not None:
            subprocess.run(self.teardown, shell=True, env=self.env(), timeout=60)
        _stop(self.wm_proc)
        _stop(self.xvfb)
        self.wm_proc = self.xvfb = None
        self._lasting = {}
        self.spare = {}
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None
        return False

    # --- windows -----------------------------------------------------------------

    def find_windows(self, title=WINDOW_TITLE):
        out = self.x("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title), check=False)
        return [int(w) for w in out.split()]

    def wait_window(self, title=WINDOW_TITLE, timeout=15):
        return _poll("a window titled %r" % title, lambda: self.find_windows(title), timeout)[0]

    def geometry(self, win):
        """(x, y, width, height) of the window's inner area in root coordinates."""
        out = self.x("xwininfo", "-id", str(win))
        g = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("w", "Width"), ("h", "Height")):
            m = re.search(r"^\s*%s:\s*(-?\d+)" % label, out, re.M)
            if not m:
                raise HarnessError("xwininfo gave no %s:\n%s" % (label, out))
            g[key] = int(m.group(1))
        return g["x"], g["y"], g["w"], g["h"]

    def prop(self, win, name):
        return self.x("xprop", "-id", str(win), name, check=False).strip()

    def active_window(self):
        out = self.x("xdotool", "getactivewindow", check=False).strip()
        return int(out) if out.isdigit() else None

    def focus_window(self):
        out = self.x("xdotool", "getwindowfocus", check=False).strip()
        return int(out) if out.isdigit() else None

    # The waits below give up quietly after `timeout` seconds and return what
    # they saw last, for the caller's assertion to show.

    def wait_focus(self, win, timeout=2.0):
        """The window with the keyboard focus: `win`, once it has it."""
        return _watch(self.focus_window, lambda w: w == win, timeout)

    def wait_geometry(self, win, want, timeout=3.0):
        """The window's geometry: `want`, once it has it."""
        return _watch(lambda: self.geometry(win), lambda g: g == want, timeout)

    def wait_gone(self, title=WINDOW_TITLE, timeout=5.0):
        """The windows titled `title`: none, once they are gone."""
        return _watch(lambda: self.find_windows(title), lambda ws: not ws, timeout)

    # --- pixels ------------------------------------------------------------------

    def screenshot(self, x=0, y=0, w=None, h=None):
        """Pixels of the root window as seen on screen: an Image of 8-bit RGB."""
        w = self.width if w is None else w
        h = self.height if h is None else h
        r = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                            "-depth", "8", "ppm:-"], env=self.env(), capture_output=True, timeout=20)
        if r.returncode != 0:
            raise HarnessError("import failed: %s" % r.stderr.decode(errors="replace").strip())
        return Image.from_ppm(r.stdout, x, y)

    # --- keyboard (XTEST: the key goes to the window that has the focus) ---------

    def key(self, *keys, hold=0.05, gap=0.08):
        """Presses and releases each key with `hold` seconds between down and up:
        longer than a frame, so a program that polls key state sees it too."""
        for k in keys:
            self.x("xdotool", "keydown", k, "sleep", str(hold), "keyup", k)
            time.sleep(gap)

    def key_quick(self, *keys, gap=0.1):
        """Plain `xdotool key`: press and release within a few milliseconds, so
        both fall into one frame. The keys are sent one at a time: keys of
        one frame count once each and in the program's own order, whatever
        order they came in."""
        for k in keys:
            self.x("xdotool", "key", k)
            time.sleep(gap)

    def type(self, text, delay_ms=60, lasting=False):
        """Types `text`. xdotool gives a character the layout lacks to a spare
        key only for the moment of its key, so a client that reads the key
        late (a loaded machine) finds nothing there; with lasting=True each
        such character keeps a spare key of its own for the display's life."""
        if lasting:
            for ch in text:
                if not (" " <= ch <= "~") and ch not in self._lasting:
                    cp = ord(ch)
                    self._lasting[ch] = self.map_spare_key(cp if 0xA0 <= cp <= 0xFF else 0x1000000 + cp)
        self.x("xdotool", "type", "--delay", str(delay_ms), text, timeout=30 + len(text))

    def set_autorepeat(self, delay_ms, interval_ms):
        """The keyboard's auto-repeat: first repeat after `delay_ms`, then one
        every `interval_ms` (the server's default is 660 and 40)."""
        with _x_connection(self.name) as (x11, dpy):
            if not x11.XkbSetAutoRepeatRate(dpy, 0x100, delay_ms, interval_ms):  # XkbUseCoreKbd
                raise HarnessError("the auto-repeat rate could not be set")

    def map_spare_key(self, keysym):
        """Gives `keysym` to a key code that has none, until unmap_key(code):
        unlike `xdotool type`, which maps a character the layout lacks only
        for the moment of its key, so that a client reading the key a little
        later finds the key code empty again. Returns the key code."""
        import ctypes
        with _x_connection(self.name) as (x11, dpy):
            low, high = ctypes.c_int(), ctypes.c_int()
            x11.XDisplayKeycodes(dpy, ctypes.byref(low), ctypes.byref(high))
            per = ctypes.c_int()
            count = high.value - low.value + 1
            syms = x11.XGetKeyboardMapping(dpy, low.value, count, ctypes.byref(per))
            try:
                spare = next(low.value + i for i in range(count)
                             if not any(syms[i * per.value + j] for j in range(per.value)))
            finally:
                x11.XFree(syms)
            x11.XChangeKeyboardMapping(dpy, spare, 1, (ctypes.c_ulong * 1)(keysym), 1)
            return spare

    def unmap_key(self, code):
        import ctypes
        with _x_connection(self.name) as (x11, dpy):
            x11.XChangeKeyboardMapping(dpy, code, 1, (ctypes.c_ulong * 1)(0), 1)

    def hold_keyboard(self):
        """Grabs the keyboard as another client (a hotkey daemon, say) would;
        returns a KeyboardHolder whose release() gives it back."""
        return KeyboardHolder(self.name)


def _libx11():
    """libX11 through ctypes, for the few requests no command-line tool makes."""
    import ctypes
    import ctypes.util
    global _X_ERROR_HANDLER, _ignore_x_error
    if _ignore_x_error is None:  # kept here for the life of the process: Xlib holds the pointer
        _X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        _ignore_x_error = _X_ERROR_HANDLER(_ignore_x_error_impl)
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_ulong]
    x11.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XkbSetAutoRepeatRate.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XChangeWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    # A window watched or focused may be gone by the time a request names it;
    # Xlib's default handler would end the harness for that.
    x11.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
    x11.XSetErrorHandler(_ignore_x_error)
    return x11


def _ignore_x_error_impl(display, event):
    return 0


_X_ERROR_HANDLER = None
_ignore_x_error = None


def _open_x(display_name):
    """(libX11, a connection of its own to the display)."""
    x11 = _libx11()
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise HarnessError("cannot open display %s" % display_name)
    return x11, dpy


@contextlib.contextmanager
def _x_connection(display_name):
    """A connection for a few requests: all of them done (XSync) and the
    connection closed on leaving."""
    x11, dpy = _open_x(display_name)
    try:
        yield x11, dpy
        x11.XSync(dpy, 0)
    finally:
        x11.XCloseDisplay(dpy)


class WinFocusWindow:
    """Under Wine, another program's Win32 window (focus_window_win.exe, named
    by ZYL_E2E_WIN_FOCUS) with the foreground and the keyboard focus, as the
    terminal or the desktop a launcher is started over has them: keys typed
    before the launcher's window reach Wine through it, not through Wine's
    desktop process. Prints what is typed into it; use as a context manager."""

    def __init__(self, display, runner, target, title, timeout=30):
        program = os.environ.get("ZYL_E2E_WIN_FOCUS")
        if not program:
            raise HarnessError("ZYL_E2E_WIN_FOCUS names no focus window program")
        self.display, self.target, self.title = display, target, title
        self.proc = _spawn(list(runner) + [program, title], env=display.env(), stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            _poll("the other window with the focus", self.has_focus, timeout)
        except BaseException:
            self.close()
            raise

    def has_focus(self):
        facts = self.target._probe(self.display, title=self.title)
        return facts.get("foreground") == "1" and facts.get("focus") == "1"

    def typed(self):
        """The characters that reached the window; it is closed first."""
        self.close()
        return "".join(chr(int(line, 16)) for line in self.proc.stdout.read().decode().split())

    def close(self):
        _stop(self.proc)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


class KeyboardHolder:
    """A keyboard grab by a client of its own."""

    def __init__(self, display_name):
        x11, self.dpy = _open_x(display_name)
        self.x11 = x11
        # GrabModeAsync = 1, CurrentTime = 0; GrabSuccess = 0
        if x11.XGrabKeyboard(self.dpy, x11.XDefaultRootWindow(self.dpy), 0, 1, 1, 0) != 0:
            x11.XCloseDisplay(self.dpy)
            raise HarnessError("the keyboard is taken already")
        x11.XSync(self.dpy, 0)

    def release(self):
        if self.dpy:
            self.x11.XUngrabKeyboard(self.dpy, 0)
            self.x11.XSync(self.dpy, 0)
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None


class GrabWatch:
    """A window of the harness's own holding the keyboard focus, as the
    terminal that starts the launcher would: keys typed before anyone grabs
    the keyboard go there. A client that grabs the keyboard takes the focus
    from it with a FocusOut event of mode NotifyGrab, which wait_grab()
    waits for. Use as a context manager."""

    FOCUS_CHANGE_MASK, STRUCTURE_NOTIFY_MASK = 1 << 21, 1 << 17
    FOCUS_IN, FOCUS_OUT, MAP_NOTIFY, NOTIFY_GRAB = 9, 10, 19, 1

    def __init__(self, display_name, timeout=15, own_window=True):
        import ctypes
        self.x11, self.dpy = _open_x(display_name)
        x11, dpy = self.x11, self.dpy
        if not own_window:  # only watching (wait_key_presses)
            return
        self.win = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 50, 50, 0, 0, 0)
        # Unmanaged (override-redirect): mapped and focused by the server
        # itself, whatever the window manager is busy with.
        attributes = (ctypes.c_char * 112)()
        attributes[88] = 1  # XSetWindowAttributes.override_redirect (LP64)
        x11.XChangeWindowAttributes(dpy, self.win, 1 << 9, attributes)  # CWOverrideRedirect
        x11.XSelectInput(dpy, self.win, self.FOCUS_CHANGE_MASK | self.STRUCTURE_NOTIFY_MASK)
        x11.XMapRaised(dpy, self.win)
        self._next_event("our window's map", lambda e: e[0] == self.MAP_NOTIFY, timeout)
        focus, revert = ctypes.c_ulong(), ctypes.c_int()

        def focused():
            x11.XSetInputFocus(dpy, self.win, 2, 0)  # RevertToParent, CurrentTime
            x11.XGetInputFocus(dpy, ctypes.byref(focus), ctypes.byref(revert))
            return focus.value == self.win
        _poll("the keyboard focus on the harness's window", focused, timeout)
        while x11.XPending(dpy):  # our own focus events
            self._next_event("", lambda e: True, 0)

    def _next_event(self, what, accept, timeout):
        """Reads events until one that accept((type, mode)) takes; raises
        HarnessError naming `what` after `timeout` seconds."""
        import ctypes
        import select
        event = (ctypes.c_long * 24)()
        end = time.monotonic() + timeout
        while True:
            while self.x11.XPending(self.dpy):
                self.x11.XNextEvent(self.dpy, event)
                raw = bytes(event)
                # XFocusChangeEvent: type at 0, mode at 40 (LP64).
                fields = (int.from_bytes(raw[0:4], "little"), int.from_bytes(raw[40:44], "little"))
                if accept(fields):
                    return fields
            left = end - time.monotonic()
            if left <= 0:
                raise HarnessError("timed out after %.1f s waiting for %s" % (timeout, what))
            select.select([self.x11.XConnectionNumber(self.dpy)], [], [], left)

    def wait_key_presses(self, count, alive=lambda: True, timeout=15):
        """Returns once `count` key presses (auto-repeats too) have reached
        the windows that have had the keyboard focus since the call (clients
        other than its owner may watch a window's key presses too: each
        window that gets the focus meanwhile is watched as well), or as soon
        as alive() is false."""
        import ctypes
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        watched = []

        def watch_focus():  # True once a window (not None, 0, or PointerRoot, 1) is watched
            self.x11.XGetInputFocus(self.dpy, ctypes.byref(focus), ctypes.byref(revert))
            if focus.value > 1 and focus.value not in watched:
                self.x11.XSelectInput(self.dpy, focus.value, 1)  # KeyPressMask
                watched.append(focus.value)
            return bool(watched)
        _poll("a window with the keyboard focus", watch_focus, timeout)
        seen = [0]

        def counted(event):
            seen[0] += event[0] == 2  # KeyPress
            return seen[0] >= count
        end = time.monotonic() + timeout
        while alive():
            try:
                self._next_event("", counted, 0.1)
                return
            except HarnessError:
                if time.monotonic() > end:
                    raise HarnessError("timed out after %.1f s waiting for %d key presses (%d seen) on the "
                                       "focused windows %s" % (timeout, count, seen[0], [hex(w) for w in watched]))
                watch_focus()

    def wait_grab(self, timeout=15):
        """Returns once some client has grabbed the keyboard since the
        previous grab this watch saw."""
        self._next_event("a keyboard grab", lambda e: e[0] == self.FOCUS_OUT and e[1] == self.NOTIFY_GRAB,
                         timeout)

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


class Image:
    def __init__(self, width, height, data, x0=0, y0=0):
        self.width, self.height, self.data = width, height, data
        self.x0, self.y0 = x0, y0  # root coordinates of the top-left pixel

    @classmethod
    def from_ppm(cls, blob, x0=0, y0=0):
        # P6 <w> <h> <max> then raw RGB; the header fields are separated by whitespace.
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", blob)
        if not m or m.group(3) != b"255":
            raise HarnessError("unexpected image header %r" % blob[:20])
        w, h = int(m.group(1)), int(m.group(2))
        data = blob[m.end():]
        if len(data) < w * h * 3:
            raise HarnessError("short image: %d bytes for %dx%d" % (len(data), w, h))
        return cls(w, h, data, x0, y0)

    def at(self, x, y):
        """RGB at root coordinates (x, y)."""
        i = ((y - self.y0) * self.width + (x - self.x0)) * 3
        if not (0 <= x - self.x0 < self.width and 0 <= y - self.y0 < self.height):
            raise IndexError("pixel %d,%d outside the image" % (x, y))
        return tuple(self.data[i:i + 3])


def close_to(a, b, tolerance=2):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


# --- the launcher's platform: how its configuration names commands ---------------

class PosixTarget:
    """The Linux build: commands without ".exe" go to /bin/sh -c."""
    name = "posix"

    def host_path(self, path):
        return path

    def marker_cmd(self, path):
        return "touch %s" % shlex.quote(path)

    def write_script(self, path, body_lines):
        """An executable script that runs the given shell lines."""
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + "\n".join(body_lines) + "\n")
        os.chmod(path, 0o755)
        return path

    def recorder(self, directory, out_file, name="rec.exe"):
        """A program named like a Windows program file that writes its arguments,
        one a line, into out_file."""
        return self.write_script(os.path.join(directory, name),
                                 ['printf "%%s\\n" "$@" > %s' % shlex.quote(out_file)])

    def marker_script(self, directory, marker, name="game.sh"):
        return self.write_script(os.path.join(directory, name), [self.marker_cmd(marker)])

    def window_facts(self, display, win):
        """What the window system reports of the launcher's window `win`: its
        title, whether it has the keyboard focus and is the active window,
        whether it is undecorated and kept above other windows. Here from
        the X properties the window manager keeps."""
        # _MOTIF_WM_HINTS: flags, functions, decorations, ...; flag 2 says the
        # decorations field counts, and 0 there means none.
        motif = [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", display.prop(win, "_MOTIF_WM_HINTS"))]
        title = re.search(r'= "(.*)"$', display.prop(win, "WM_NAME"))
        return {"title": title.group(1) if title else None,
                "focused": display.focus_window() == win,
                "active": display.active_window() == win,
                "undecorated": len(motif) >= 3 and bool(motif[0] & 2) and motif[2] == 0,
                "on_top": "_NET_WM_STATE_ABOVE" in display.prop(win, "_NET_WM_STATE")}

    def capture(self, display, win):
        """The pixels of the window's inner area, as the screen shows them."""
        return display.screenshot(*display.geometry(win))

    def wait_typeahead(self, run):
        """Returns once the started launcher `run` takes keys typed before its
        window is up: once it has grabbed the keyboard, as the GrabWatch
        that the caller put in run.grab_watch saw."""
        run.grab_watch.wait_grab()

    def wait_keyboard_given_back(self, run, timeout=15):
        """Returns once the launcher `run` no longer holds the keyboard: its
        window gets the keys typed from then on. Another client's grab
        succeeds only then (and is let go at once; no key is typed
        meanwhile)."""
        def free():
            try:
                KeyboardHolder(run.display.name).release()
                return True
            except HarnessError:
                return False
        _poll("the launcher to give the keyboard back", free, timeout)


class WineTarget(PosixTarget):
    """The Windows build under Wine: commands go to cmd /S /C, paths are Z:\\...
    Output is compared as it is: the launcher writes LF alone on Windows too,
    so a CR is a fault."""
    name = "windows"

    def host_path(self, path):
        # A path already in Windows form (a recorder's) stays as it is.
        return path if path.startswith("Z:") else "Z:" + path.replace("/", "\\")

    def marker_cmd(self, path):
        # Quoted: cmd /S /C runs the command as written, its quotes included.
        return 'type nul > "%s"' % self.host_path(path)

    def recorder(self, directory, out_file, name="rec.exe"):
        """A copy of the Windows recorder (ZYL_E2E_WIN_RECORDER, built from
        arg_recorder_win.c), told by "<copy>.to" where to write; its path in
        Windows form. Without the recorder those cases skip."""
        program = os.environ.get("ZYL_E2E_WIN_RECORDER")
        if not program:
            return None
        exe = os.path.join(directory, name if name.lower().endswith(".exe") else name + ".exe")
        shutil.copy2(program, exe)
        with open(exe + ".to", "w", encoding="utf-8") as f:
            f.write(self.host_path(out_file))
        # "steam" stays without ".exe": the program lookup adds it.
        return self.host_path(os.path.join(directory, name))

    def marker_script(self, directory, marker, name="game.bat"):
        path = os.path.join(directory, os.path.splitext(name)[0] + ".bat")
        with open(path, "w") as f:
            f.write("@%s\r\n" % self.marker_cmd(marker))
        return path

    # Win32's window styles the facts are read from.
    WS_CAPTION, WS_THICKFRAME, WS_EX_TOPMOST = 0x00C00000, 0x00040000, 0x00000008

    def _probe(self, display, *args, title=WINDOW_TITLE):
        """Runs the window probe (ZYL_E2E_WIN_PROBE, built from
        window_probe_win.c) in the display's Wine session, about the window
        titled `title`; its key=value lines as a dict, empty when there is
        no such window."""
        program = os.environ.get("ZYL_E2E_WIN_PROBE")
        if not program:
            raise HarnessError("ZYL_E2E_WIN_PROBE names no window probe")
        r = subprocess.run(["wine", program, title] + list(args), env=display.env(),
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        if r.returncode not in (0, 1):
            raise HarnessError("the window probe failed (%d): %s" % (r.returncode, r.stderr.strip()))
        return dict(line.split("=", 1) for line in r.stdout.splitlines() if "=" in line)

    def window_facts(self, display, win):
        """As PosixTarget's, asked of Win32 itself from inside Wine: in Wine's
        virtual desktop no window manager keeps X properties for them."""
        f = self._probe(display)
        if not f:
            return {"title": None, "focused": False, "active": False, "undecorated": False, "on_top": False}
        style, exstyle = int(f["style"], 16), int(f["exstyle"], 16)
        return {"title": f["title"],
                "focused": f["focus"] == "1",
                "active": f["foreground"] == "1",
                # No caption, no sizing frame, and the client area is the whole window.
                "undecorated": not style & (self.WS_CAPTION | self.WS_THICKFRAME) and f["window"] == f["client"],
                "on_top": bool(exstyle & self.WS_EX_TOPMOST)}

    def capture(self, display, win):
        """The client area's pixels, read back by Win32 from the window itself."""
        path = os.path.join(display.home, "capture.ppm")
        if os.path.exists(path):
            os.remove(path)
        self._probe(display, self.host_path(path))
        if not os.path.exists(path):
            raise HarnessError("the window probe wrote no capture")
        with open(path, "rb") as f:
            return Image.from_ppm(f.read())

    def wait_typeahead(self, run, timeout=15):
        """Under Wine a process runs its own code only about half a second
        after its start, and keys typed meanwhile go to Wine's desktop. Waits
        until Wine reports the launcher's low-level keyboard hook; the runner
        must start it with WINEDEBUG=+hook."""
        _poll("Wine's report of the keyboard hook (the runner sets WINEDEBUG=+hook?)",
              lambda: "WH_KEYBOARD_LL" in run.output("stderr"), timeout)

    def wait_keyboard_given_back(self, run, timeout=15):
        """Returns once the launcher `run`'s window has the keyboard focus,
        as Win32 reports it: with no key of its own down (the caller's
        concern), its hook then lets every key go on to the window, and
        Wine reports no hook's removal to wait for."""
        win = run.wait_window(timeout)
        _poll("the launcher's window to have the keyboard focus",
              lambda: self.window_facts(run.display, win)["focused"], timeout)

    def set_dpi(self, dpi):
        """Wine's screen resolution in dots per inch (None: Wine's default, 96).
        A Wine session reads it when it starts: set it before the display's
        session starts. Headless, and the output goes nowhere: Wine's services,
        when this call starts them, must hold no pipe of ours."""
        key = r"HKCU\Control Panel\Desktop"
        args = (["add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"] if dpi
                else ["delete", key, "/v", "LogPixels", "/f"])
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        r = subprocess.run(["wine", "reg"] + args, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        if r.returncode != 0:
            raise HarnessError("wine reg %s ... LogPixels failed (%d)" % (args[0], r.returncode))


# --- the scripts' options ---------------------------------------------------------

class Options(argparse.Namespace):
    """What the end-to-end scripts are told on their command line (see
    launcher_options)."""
    exe, runner, target, wm, setup, teardown = None, [], PosixTarget(), "openbox", None, None

    def new_display(self, **kw):
        return Display(wm=self.wm, setup=self.setup, teardown=self.teardown, **kw)


def launcher_options():
    """Reads the options every end-to-end script takes:
      --exe PATH             the launcher's executable (copied for each run)
      --runner CMD           put before the executable, e.g. 'wine'
      --target posix|windows how configurations name commands and paths
      --wm openbox|none      the window manager of each display
      --setup CMD, --teardown CMD  shell commands run once a display is up and
                             before it stops, with DISPLAY set (e.g. a Wine session)
    Returns the Options and the arguments left for unittest."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--runner", default="")
    parser.add_argument("--target", choices=("posix", "windows"), default="posix")
    parser.add_argument("--wm", default="openbox")
    parser.add_argument("--setup")
    parser.add_argument("--teardown")
    parsed, rest = parser.parse_known_args()
    opts = Options(**vars(parsed))
    opts.exe = os.path.abspath(opts.exe)
    opts.runner = shlex.split(opts.runner)
    opts.target = WineTarget() if opts.target == "windows" else PosixTarget()
    return opts, rest


# --- one run of the launcher ----------------------------------------------------

class Result:
    def __init__(self, status, stdout, stderr):
        self.status, self.stdout, self.stderr = status, stdout, stderr

    def __repr__(self):
        return "status %r\n--- stdout\n%s--- stderr\n%s---" % (self.status, self.stdout, self.stderr)


class LauncherRun:
    """The launcher copied into a fresh directory with a configuration beside it
    (or none), started from another working directory. Use as a context manager:
    the process is ended at exit if it still runs."""

    CONFIG_NAME = "config_zyl_run.json"

    def __init__(self, display, exe, runner=(), target=None, config=None, raw_config=None,
                 cwd_config=None, args=(), env=None):
        self.display = display
        self.exe = exe
        self.runner = list(runner)
        self.target = target or PosixTarget()
        self.config, self.raw_config, self.cwd_config = config, raw_config, cwd_config
        self.args = list(args)
        self.extra_env = dict(env or {})  # added to the display's environment
        self.proc = None
        self.result = None
        self.root = _mkdtemp("run-")
        self.bin_dir = os.path.join(self.root, "bin")
        self.cwd = os.path.join(self.root, "cwd")
        self.work = os.path.join(self.root, "work")  # markers and scripts
        for d in (self.bin_dir, self.cwd, self.work):
            os.mkdir(d)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def start(self):
        exe_copy = os.path.join(self.bin_dir, os.path.basename(self.exe))
        shutil.copy2(self.exe, exe_copy)
        if self.config is not None:
            self.write_config(os.path.join(self.bin_dir, self.CONFIG_NAME), self.config)
        elif self.raw_config is not None:
            with open(os.path.join(self.bin_dir, self.CONFIG_NAME), "wb") as f:
                f.write(self.raw_config)
        if self.cwd_config is not None:
            self.write_config(os.path.join(self.cwd, self.CONFIG_NAME), self.cwd_config)
        self._out = open(os.path.join(self.root, "stdout"), "wb")
        self._err = open(os.path.join(self.root, "stderr"), "wb")
        # The runner may place the executable itself ("{exe}"); else it comes last.
        if any("{exe}" in a for a in self.runner):
            command = [a.replace("{exe}", exe_copy) for a in self.runner]
        else:
            command = self.runner + [exe_copy]
        self.proc = _spawn(command + self.args, cwd=self.cwd,
                           env=dict(self.display.env(), **self.extra_env), stdin=subprocess.DEVNULL,
                           stdout=self._out, stderr=self._err)
        return self

    @staticmethod
    def write_config(path, config):
        with open(path, "w", encoding="utf-8") as f:
            if isinstance(config, (bytes, str)):
                f.write(config if isinstance(config, str) else config.decode())
            else:
                json.dump(config, f, ensure_ascii=False, indent=1)

    def output(self, name):
        """What the launcher has written so far to "stdout" or "stderr"."""
        with open(os.path.join(self.root, name), "rb") as f:
            text = f.read().decode("utf-8", errors="replace")
        return text

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait(self, timeout=15):
        """Waits for the launcher to end; returns a Result. A launcher still running
        after `timeout` seconds is killed and reported with status None."""
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            _stop(self.proc)
            status = None
        self._out.close()
        self._err.close()
        self.result = Result(status, self.output("stdout"), self.output("stderr"))
        keep = os.environ.get("ZYL_E2E_KEEP_STDERR")
        if keep:  # every run's standard error (a key-trace build's trace), passed or not
            os.makedirs(keep, exist_ok=True)
            shutil.copy(os.path.join(self.root, "stderr"),
                        os.path.join(keep, "%d-%d.stderr" % (os.getpid(), len(os.listdir(keep)))))
        return self.result

    def wait_window(self, timeout=15):
        """The launcher's window once it is mapped. Fails early when the launcher
        ends before showing one."""
        def found():
            if not self.running():
                raise HarnessError("the launcher ended before its window appeared: %r" % self.wait(0))
            return self.display.find_windows()
        return _poll("the launcher's window", found, timeout)[0]

    def wait_pixel(self, win, rel_x, rel_y, rgb, timeout=10):
        """Waits until the pixel at (rel_x, rel_y) inside the window shows `rgb`:
        proof that a frame has been drawn. Coordinates below 0 count from the
        right or bottom edge. Returns the window's geometry at that moment."""
        state = {}

        def drawn():
            x, y, w, h = self.display.geometry(win)
            px = x + (rel_x if rel_x >= 0 else w + rel_x)
            py = y + (rel_y if rel_y >= 0 else h + rel_y)
            state["last"] = self.display.screenshot(px, py, 1, 1).at(px, py)
            return (x, y, w, h) if close_to(state["last"], rgb) else None
        try:
            return _poll("the first frame (pixel %r)" % (rgb,), drawn, timeout, 0.05)
        except HarnessError as e:
            raise HarnessError("%s; last seen %r" % (e, state.get("last")))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc is not None and self.result is None:
            self.wait(0)
        shutil.rmtree(self.root, ignore_errors=True)
        return False


def main(argv):
    """harness.py run [--wm openbox|none] [--xvfb-arg ARG]... -- COMMAND...:
    runs COMMAND on a display of its own (the same picker the tests use), with
    DISPLAY set, and ends the display afterwards; exits with COMMAND's status."""
    if "--" not in argv:
        argv = argv + ["--"]
    split = argv.index("--")
    parser = argparse.ArgumentParser(prog="harness.py")
    parser.add_argument("mode", choices=["run"])
    parser.add_argument("--wm", default="openbox")
    parser.add_argument("--xvfb-arg", action="append", default=[])
    opts = parser.parse_args(argv[:split])
    command = argv[split + 1:]
    if not command:
        parser.error("no command")
    install_signal_handlers()
    with Display(wm=opts.wm, extra_xvfb_args=opts.xvfb_arg) as display:
        return subprocess.run(command, env=display.env(os.environ)).returncode


if __name__ == "__main__":
    import sys
    sys.exit(main(sys.argv[1:]))
