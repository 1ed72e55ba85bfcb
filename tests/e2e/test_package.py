#!/usr/bin/env python3
"""The Windows release zip as a user gets it: unpacked into a fresh folder of
a fresh Wine prefix, its checker run on the example configuration it ships,
and its launcher started from there with nothing else: Enter on the menu
and on the first row starts the example's first tool, Notepad.

usage: test_package.py --zip PATH [unittest args]

The prefix is made for this run in a temporary folder and removed with it;
Wine runs on a display of its own (ZYL_E2E_DISPLAYS, as for test_e2e.py).
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

ZIP = None
SESSION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "wine-session.sh")
FILES = ["zyl_run.exe", "zyl_run_check.exe", "zyl_run_import.exe", "config_zyl_run.json", "config_zyl_run.schema.json", "README.txt",
         "licenses/Dear-ImGui-LICENSE.txt", "licenses/GLFW-LICENSE.txt"]


class Package(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="zyl-package-")
        os.environ["WINEPREFIX"] = os.path.join(cls.root, "prefix")  # fresh: made by the display's setup
        os.environ.setdefault("WINEDEBUG", "-all")
        session = shlex.quote(os.path.abspath(SESSION))
        cls.display = harness.Display(
            wm="none", setup='%s desktop && %s start "$DISPLAY"' % (session, session),
            teardown="%s stop" % session).__enter__()
        # A folder with a blank in its name, on the prefix's C: drive.
        cls.folder = os.path.join(os.environ["WINEPREFIX"], "drive_c", "My Tools")
        with zipfile.ZipFile(ZIP) as z:
            z.extractall(cls.folder)
            tops = {name.split("/")[0] for name in z.namelist()}
        cls.top = tops.pop() if len(tops) == 1 else None
        cls.windows_dir = "C:\\My Tools\\%s\\" % cls.top

    @classmethod
    def tearDownClass(cls):
        cls.display.__exit__(None, None, None)
        shutil.rmtree(cls.root, ignore_errors=True)

    def wine(self, program, **kw):
        """Starts a program of the package by its Windows path, from a working
        directory elsewhere."""
        return harness._spawn(["wine", self.windows_dir + program], cwd=self.root, env=self.display.env(),
                              stdin=subprocess.DEVNULL, **kw)

    def test_one_folder_named_after_the_version(self):
        self.assertRegex(self.top or "", r"^zyl_run-\d+\.\d+\.\d+-windows-x64$")
        self.assertEqual(os.path.basename(ZIP), self.top + ".zip")
        for name in FILES:
            self.assertTrue(os.path.isfile(os.path.join(self.folder, self.top, name)), name)

    def test_the_checker_accepts_the_example(self):
        proc = self.wine("zyl_run_check.exe", stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = proc.communicate(timeout=60)
        self.assertEqual((proc.returncode, out, err), (0, b"ok\n", b""))

    def test_the_launcher_starts_the_first_tool(self):
        out_path = os.path.join(self.root, "stdout")
        with open(out_path, "wb") as out:
            proc = self.wine("zyl_run.exe", stdout=out, stderr=subprocess.DEVNULL)
        try:
            harness._poll("the launcher's window", self.display.find_windows, 30)
            self.display.key("Return", "Return")  # All, then its first row
            status = proc.wait(15)
        finally:
            harness._stop(proc)
        with open(out_path, "rb") as f:
            self.assertEqual((status, f.read()), (0, b"Launching Tool: Notepad\n"))
        notepad = harness._poll("Notepad's window", lambda: self.display.find_windows("Untitled - Notepad"), 30,
                                fail=False)
        self.assertTrue(notepad, "Notepad did not open")


def main():
    global ZIP
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--zip", required=True)
    opts, rest = parser.parse_known_args()
    ZIP = os.path.abspath(opts.zip)
    missing = harness.missing_tools("none") + [t for t in ("wine", "wineserver") if not shutil.which(t)]
    if missing:
        print("SKIP: the package test needs %s" % ", ".join(missing))
        return harness.SKIP
    return harness.run_tests(__name__, rest)


if __name__ == "__main__":
    sys.exit(main())
