#!/usr/bin/env python3
"""End to end under Wine: what a Windows machine holds is made the way Windows
makes it (a shortcut in the Start menu by the shell's own IShellLinkW, Steam's
folder in the registry by `wine reg`, a Steam library with a game), then
zyl_run_import.exe --write, reading only the system (no folder given), makes
the configuration beside zyl_run.exe; zyl_run.exe is started, the shortcut's
name typed and Return pressed, and the shortcut's target notes the working
folder and arguments the shortcut gives it.

And the other stores: an Epic game (its manifest and the launcher's list of
installs, the launcher's folder in the registry), a GOG game and a Ubisoft
one (their registry keys set with `wine reg`), and a handler registered in the
prefix for Epic's address that notes what it is given. The Epic game and the
GOG game are each started from zyl_run.exe: the handler notes the Epic
game's address, the GOG game's program its folder and arguments.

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


    def reg_add(self, env, key, *values):
        """Sets the key's values (name, data pairs; "" names the default one)
        and deletes the key when the test ends."""
        for name, data in zip(values[::2], values[1::2]):
            which = ["/ve"] if name == "" else ["/v", name]
            added = wine("reg", "add", key, *which, "/t", "REG_SZ", "/d", data, "/f", env=env)
            self.assertEqual(added.returncode, 0, added)
        self.addCleanup(wine, "reg", "delete", key, "/f", env=env)

    def start_and_choose(self, config_bytes, typed, record):
        """zyl_run.exe with the configuration; `typed` and Return; the lines
        the recorder started wrote, and the launcher's standard output."""
        run = harness.LauncherRun(self.display, OPTIONS.exe, OPTIONS.runner, OPTIONS.target)
        self.addCleanup(run.__exit__, None, None, None)
        run.raw_config = config_bytes
        run.start()
        win = run.wait_window(timeout=60)
        run.wait_pixel(win, -8, 8, json.loads(config_bytes)["settings"]["visuals"]["colors"]["background"], timeout=60)
        self.display.type(typed)
        self.display.key("Return")
        self.assertTrue(harness.wait_file(record, timeout=60), "nothing started for %r" % typed)
        with open(record, encoding="utf-8") as f:
            lines = f.read().splitlines()
        return lines, run.wait(30).stdout

    def test_store_games_imported_then_started_as_their_stores_start_them(self):
        env = self.display.env()
        epic_url = "com.epicgames.launcher://apps/ns%3Aitem%3ASugar?action=launch&silent=true"
        # Epic: the launcher's data folder in the registry, a manifest, the
        # list of installs, and a handler for its address.
        epic = drive_c("ZylImport", "Epic")
        os.makedirs(os.path.join(epic, "EpicGamesLauncher", "Data", "Manifests"))
        os.makedirs(os.path.join(epic, "UnrealEngineLauncher"))
        os.makedirs(drive_c("ZylImport", "Games", "Sugar"))
        with open(os.path.join(epic, "EpicGamesLauncher", "Data", "Manifests", "0F1E.item"), "w") as f:
            json.dump({"AppName": "Sugar", "DisplayName": "Sugar Game", "InstallLocation": r"C:\ZylImport\Games\Sugar",
                       "LaunchExecutable": "sugar.exe", "CatalogNamespace": "ns", "CatalogItemId": "item",
                       "bIsIncompleteInstall": False, "AppCategories": ["public", "games"]}, f)
        with open(os.path.join(epic, "UnrealEngineLauncher", "LauncherInstalled.dat"), "w") as f:
            json.dump({"InstallationList": [{"InstallLocation": r"C:\ZylImport\Games\Sugar", "AppName": "Sugar"}]}, f)
        self.reg_add(env, r"HKLM\SOFTWARE\WOW6432Node\Epic Games\EpicGamesLauncher",
                     "AppDataPath", r"C:\ZylImport\Epic\EpicGamesLauncher\Data")
        os.makedirs(drive_c("ZylImport", "Handlers"))
        shutil.copy2(EXTRA["--recorder"], drive_c("ZylImport", "Handlers", "epic.exe"))
        self.reg_add(env, r"HKCR\com.epicgames.launcher", "URL Protocol", "")
        self.reg_add(env, r"HKCR\com.epicgames.launcher\shell\open\command", "",
                     r'"C:\ZylImport\Handlers\epic.exe" "%1"')
        # GOG: its key and the game's .info, whose primary task starts a
        # program in a folder below the game's.
        gog = drive_c("ZylImport", "GOG Games", "Tasked")
        os.makedirs(os.path.join(gog, "bin"))
        shutil.copy2(EXTRA["--recorder"], os.path.join(gog, "bin", "game.exe"))
        with open(os.path.join(gog, "goggame-1207.info"), "w") as f:
            json.dump({"gameId": "1207", "rootGameId": "1207", "name": "Tasked", "playTasks": [
                {"isPrimary": True, "type": "FileTask", "path": "bin\\game.exe", "workingDir": "bin",
                 "arguments": "-skipintro"}]}, f)
        self.reg_add(env, r"HKLM\SOFTWARE\WOW6432Node\GOG.com\Games\1207", "gameName", "Zyl GOG Game",
                     "path", r"C:\ZylImport\GOG Games\Tasked", "exe", r"C:\ZylImport\GOG Games\Tasked\old.exe")
        self.reg_add(env, r"HKLM\SOFTWARE\WOW6432Node\GOG.com\Games\1208", "gameName", "Its DLC",
                     "path", r"C:\ZylImport\GOG Games\Tasked", "dependsOn", "1207")
        # Ubisoft: an install whose folder exists, and one whose folder is gone.
        os.makedirs(drive_c("ZylImport", "Ubisoft", "Far Cry 5"))
        self.reg_add(env, r"HKLM\SOFTWARE\WOW6432Node\Ubisoft\Launcher\Installs\5211",
                     "InstallDir", "C:/ZylImport/Ubisoft/Far Cry 5/")
        self.reg_add(env, r"HKLM\SOFTWARE\WOW6432Node\Ubisoft\Launcher\Installs\635",
                     "InstallDir", "C:/ZylImport/Ubisoft/Gone/")

        run = harness.LauncherRun(self.display, OPTIONS.exe, OPTIONS.runner, OPTIONS.target)
        self.addCleanup(run.__exit__, None, None, None)
        importer = shutil.copy2(EXTRA["--import-exe"], run.bin_dir)
        done = wine(importer, "--write", "--verbose", env=env)
        self.assertEqual(done.returncode, 0, done)
        report = done.stdout.decode()
        config_path = os.path.join(run.bin_dir, run.CONFIG_NAME)
        with open(config_path, "rb") as f:
            config_bytes = f.read()
        games = {g["name"]: g.get("path") for g in json.loads(config_bytes)["run_items"]["games"]}
        launch = games.get("Sugar Game") or ""
        self.assertTrue(launch.lower().endswith(r"\zyl_run_launch\epic-sugar.cmd"), report)
        self.assertTrue((games.get("Zyl GOG Game") or "").lower().endswith(r"\zyl_run_launch\gog-1207.cmd"), report)
        self.assertTrue((games.get("Far Cry 5") or "").lower().endswith(r"\zyl_run_launch\uplay-5211.cmd"), report)
        self.assertNotIn("Its DLC", games, report)
        self.assertNotIn("Gone", games, report)
        again = wine(importer, "--write", env=env)
        self.assertEqual(again.returncode, 0, again)
        self.assertIn("Nothing new", again.stdout.decode())
        with open(config_path, "rb") as f:
            self.assertEqual(f.read(), config_bytes, "a second --write changed the file")

        lines, out = self.start_and_choose(config_bytes, "Sugar", drive_c("ZylImport", "Handlers", "epic.exe.out"))
        self.assertEqual(lines[1:], [epic_url], "Epic's handler is given the game's address")
        self.assertEqual(out, "Launching Game: Sugar Game\n")
        lines, out = self.start_and_choose(config_bytes, "Zyl GOG", os.path.join(gog, "bin", "game.exe.out"))
        self.assertEqual(lines, [r"C:\ZylImport\GOG Games\Tasked\bin", "-skipintro"],
                         "the GOG game starts in its working folder with its arguments")
        self.assertEqual(out, "Launching Game: Zyl GOG Game\n")


if __name__ == "__main__":
    sys.exit(e2e_main.main(sys.modules[__name__], ["--import-exe", "--make-shortcut", "--recorder"]))
