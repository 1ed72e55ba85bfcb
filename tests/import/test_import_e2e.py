#!/usr/bin/env python3
"""End to end: zyl_run_import adds a program from a folder of desktop files to
a configuration, the real launcher is started with it on a virtual display,
the imported name is typed and Return pressed, and the program it starts (a
recorder) notes the arguments it was given: those of the desktop file. And a
Lutris game, imported from a real SQLite database, started from the window
through its launch file: Lutris's client (a recorder on PATH) gets its address.

usage: test_import_e2e.py --exe ZYL_RUN --import-exe ZYL_RUN_IMPORT
Exits with 77 (skip) when Xvfb, xdotool or openbox are missing.
"""
import os
import sqlite3
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import e2e_main  # noqa: E402
import harness  # noqa: E402
import test_e2e  # noqa: E402  (its configuration maker and drawing colours)

OPTIONS = harness.Options()
EXTRA = {}  # --import-exe


def read_lines(path):
    with open(path) as f:
        return f.read().splitlines()


class ImportThenLaunch(unittest.TestCase):
    def setUp(self):
        self.display = OPTIONS.new_display().__enter__()
        self.addCleanup(self.display.__exit__, None, None, None)

    def import_type_and_launch(self, run, sources, typed, report, args_file, recorded):
        """Imports from `sources` into the user's file, starts the launcher
        with it, types `typed` and presses Return: the launch is `report` and
        the recorder started notes the arguments `recorded`."""
        config = run.path("config_zyl_run.json")
        harness.LauncherRun.write_config(config, test_e2e.make_config(
            tools=[{"name": "alpha", "validate_path": "/", "cmd": "true"}]))
        done = subprocess.run([EXTRA["--import-exe"], "--config", config, "--write"] + sources,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done)
        with open(config, "rb") as f:
            run.raw_config = f.read()

        run.start()
        win = run.wait_window()
        run.wait_pixel(win, -8, 8, test_e2e.BACKGROUND)
        self.display.type(typed)
        self.display.key("Return")
        result = run.wait(15)
        self.assertEqual(result.status, 0, result)
        self.assertEqual(result.stdout, report, result)
        self.assertTrue(harness.wait_file(args_file, timeout=15), "the imported entry started nothing")
        # The recorder writes its file in one go; wait for the last line.
        lines = harness._watch(lambda: read_lines(args_file), lambda v: len(v) >= len(recorded), timeout=10)
        self.assertEqual(lines, recorded)

    def test_imported_tool_starts_with_its_arguments(self):
        run = harness.LauncherRun(self.display, OPTIONS.exe, target=harness.PosixTarget())
        self.addCleanup(run.__exit__, None, None, None)
        # A program in a folder with a blank, named like a Windows program
        # file (the launcher's ".exe" rule must not split the command).
        folder = run.path("my programs")
        os.mkdir(folder)
        args_file = run.path("recorded-args")
        recorder = run.target.recorder(folder, args_file, name="rec.exe")
        apps = run.path("applications")
        os.mkdir(apps)
        with open(os.path.join(apps, "recorder.desktop"), "w") as f:
            f.write('[Desktop Entry]\nType=Application\nName=Imported Recorder\n'
                    'Exec="%s" --flag "two words" "it\'s" %%U\n' % recorder)

        self.import_type_and_launch(run, ["--applications", apps], "Imported Rec",
                                    "Launching Tool: Imported Recorder\n", args_file,
                                    ["--flag", "two words", "it's"])

    def test_imported_lutris_game_starts_through_lutris(self):
        run = harness.LauncherRun(self.display, OPTIONS.exe, target=harness.PosixTarget())
        self.addCleanup(run.__exit__, None, None, None)
        bin_dir = run.path("bin")
        os.mkdir(bin_dir)
        args_file = run.path("recorded-args")
        run.target.recorder(bin_dir, args_file, name="lutris")
        run.extra_env["PATH"] = bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
        os.mkdir(run.path("lutris"))
        db = sqlite3.connect(run.path("lutris", "pga.db"))
        db.execute("CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, slug TEXT, installed INTEGER)")
        db.executemany("INSERT INTO games VALUES (?, ?, ?, ?)", [(7, "Quake", "quake", 1), (8, "Quiet", "q", 0)])
        db.commit()
        db.close()

        self.import_type_and_launch(run, ["--lutris", run.path("lutris")], "Quake", "Launching Game: Quake\n",
                                    args_file, ["lutris:rungameid/7"])

if __name__ == "__main__":
    sys.exit(e2e_main.main(sys.modules[__name__], ["--import-exe"]))
