#!/usr/bin/env python3
"""End to end under Wine: what a Windows machine holds is made the way Windows
makes it (a shortcut in the Start menu by the shell's own IShellLinkW, Steam's
folder in the registry by `wine reg`, a Steam library with a game), then
zyl_run_import.exe --write, reading only the system (no folder given), makes
the configuration beside zyl_run.exe; zyl_run.exe is started, the shortcut's
name typed and Return pressed, and the shortcut's target notes the working
folder and arguments the shortcut gives it.

usage: test_import_wine.py --exe ZYL_RUN_EXE --runner wine --target windows --wm none
         --setup CMD --teardown CMD --import-exe ZYL_RUN_IMPORT_EXE
         --make-shortcut MAKE_SHORTCUT_WIN_EXE --recorder CWD_RECORDER_WIN_EXE
"""
import json
import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import e2e_main  # noqa: E402
import harness  # noqa: E402

OPTIONS = harness.Options()
EXTRA = {}  # --import-exe, --make-shortcut, --recorder


def wine(*args, **kw):
    env = dict(os.environ, WINEDLLOVERRIDES="winemenubuilder.exe=d", WINEDEBUG="-all")
    env.update(kw.pop("env", {}))
    return subprocess.run(["wine"] + list(args), env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=120, **kw)


def drive_c(*parts):
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *parts)


class ImportUnderWine(unittest.TestCase):
    def setUp(self):
        self.display = OPTIONS.new_display().__enter__()
        self.addCleanup(self.display.__exit__, None, None, None)
        self.addCleanup(shutil.rmtree, drive_c("ZylImport"), True)

    def test_shortcut_and_steam_game_imported_then_started(self):
        env = self.display.env()
        # The program a shortcut starts, and the folder it starts in.
        os.makedirs(drive_c("ZylImport", "Apps", "Rec"))
        os.makedirs(drive_c("ZylImport", "Work dir"))
        shutil.copy2(EXTRA["--recorder"], drive_c("ZylImport", "Apps", "Rec", "rec.exe"))
        made = wine(EXTRA["--make-shortcut"], "ZylImport", "Zyl Recorder", r"C:\ZylImport\Apps\Rec\rec.exe",
                    r"C:\ZylImport\Work dir", '--from-lnk "two words"', env=env)
        self.assertEqual(made.returncode, 0, made)
        link = made.stdout.decode().strip()
        self.addCleanup(wine, "cmd", "/c", "rmdir", "/s", "/q", link.rsplit("\\", 1)[0], env=env)

        # Steam: its folder in the registry, written with forward slashes as Steam does.
        steam = drive_c("ZylImport", "Steam")
        os.makedirs(os.path.join(steam, "steamapps", "common", "Portal 2"))
        with open(os.path.join(steam, "steamapps", "appmanifest_620.acf"), "w") as f:
            f.write('"AppState"\n{\n\t"appid"\t\t"620"\n\t"name"\t\t"Portal 2"\n\t"StateFlags"\t\t"4"\n'
                    '\t"installdir"\t\t"Portal 2"\n}\n')
        shutil.copy2(EXTRA["--recorder"], os.path.join(steam, "steam.exe"))
        key = r"HKCU\Software\Valve\Steam"
        added = wine("reg", "add", key, "/v", "SteamPath", "/t", "REG_SZ", "/d", "C:/ZylImport/Steam", "/f", env=env)
        self.assertEqual(added.returncode, 0, added)
        self.addCleanup(wine, "reg", "delete", key, "/f", env=env)

        # The two programs side by side; no configuration yet.
        run = harness.LauncherRun(self.display, OPTIONS.exe, OPTIONS.runner, OPTIONS.target)
        self.addCleanup(run.__exit__, None, None, None)
        importer = shutil.copy2(EXTRA["--import-exe"], run.bin_dir)
        done = wine(importer, "--write", "--verbose", env=env)
        self.assertEqual(done.returncode, 0, done)
        config_path = os.path.join(run.bin_dir, run.CONFIG_NAME)
        with open(config_path, encoding="utf-8") as f:
            config = json.load(f)
        tools = {t["name"]: t for t in config["run_items"]["tools"]}
        self.assertIn("Zyl Recorder", tools, done.stdout.decode())
        self.assertEqual(tools["Zyl Recorder"]["validate_path"].lower(), r"c:\zylimport\apps\rec\rec.exe")
        self.assertEqual(tools["Zyl Recorder"]["cmd"], 'start "" "%s"' % link)
        self.assertIn({"name": "Portal 2", "steam_appid": "620"}, config["run_items"]["games"], done.stdout.decode())
        self.assertEqual(config["settings"]["paths"]["steam"].lower(), r"c:\zylimport\steam\steam.exe")

        # zyl_run.exe with that file: the shortcut's program starts in its folder with its arguments.
        with open(config_path, "rb") as f:
            run.raw_config = f.read()
        run.start()
        win = run.wait_window(timeout=60)
        run.wait_pixel(win, -8, 8, config["settings"]["visuals"]["colors"]["background"], timeout=60)
        self.display.type("Zyl Rec")
        self.display.key("Return")
        record = drive_c("ZylImport", "Apps", "Rec", "rec.exe.out")
        self.assertTrue(harness.wait_file(record, timeout=60), "the shortcut's program did not start")
        with open(record, encoding="utf-8") as f:
            self.assertEqual(f.read().splitlines(), [r"C:\ZylImport\Work dir", "--from-lnk", "two words"])
        result = run.wait(30)
        self.assertEqual(result.stdout, "Launching Tool: Zyl Recorder\n", result)


if __name__ == "__main__":
    sys.exit(e2e_main.main(sys.modules[__name__], ["--import-exe", "--make-shortcut", "--recorder"]))
