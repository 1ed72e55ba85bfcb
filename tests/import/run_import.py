#!/usr/bin/env python3
"""zyl_run_import as users run it, on folders made here: the dry run changes
nothing, --write adds what is new and keeps the rest of the file byte for
byte with a backup, a second --write adds nothing, a broken file is refused
and left alone, a missing one is made with the example's settings.

usage: run_import.py ZYL_RUN_IMPORT ZYL_RUN_CHECK
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lnk  # noqa: E402
from bkv import bkv_int, bkv_map, bkv_str  # noqa: E402

failures = []


def check(what, got, want):
    if got != want:
        failures.append("%s:\n  got  %r\n  want %r" % (what, got, want))


def check_true(what, cond, detail=""):
    if not cond:
        failures.append("%s: %s" % (what, detail))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def read(path):
    with open(path, "rb") as f:
        return f.read()


def executable(path):
    write(path, "#!/bin/sh\n")
    os.chmod(path, 0o755)
    return path


def subsequence(short, long):
    it = iter(long)
    return all(ch in it for ch in short)


# appid 0xC0F6A3B2 stored as an int32; Steam starts it by this 64-bit id.
EMU_APPID = -1057774670
EMU_ID = str(((EMU_APPID & 0xFFFFFFFF) << 32) | 0x02000000)
EPIC_URL = "com.epicgames.launcher://apps/ns%3Aitem%3ASugar?action=launch&silent=true"


def manifest(appid, name, installdir, flags="4"):
    return ('"AppState"\n{\n\t"appid"\t\t"%s"\n\t"name"\t\t"%s"\n\t"StateFlags"\t\t"%s"\n'
            '\t"installdir"\t\t"%s"\n}\n' % (appid, name, flags, installdir))


class Fixture:
    def __init__(self, root):
        self.root = root
        p = self.path
        self.bin = p("bin")
        executable(p("bin", "editor"))
        self.steam_client = executable(p("bin", "steam"))
        self.steam = p("Steam")
        lib = p("Library")
        write(p("Steam", "config", "libraryfolders.vdf"),
              '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n\t"1"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n}\n'
              % (self.steam, lib))
        for base, appid, name, folder, flags in ((self.steam, "620", "Portal 2", "Portal 2", "4"),
                                                  (lib, "570", "Dota 2", "dota 2 beta", "6"),
                                                  (lib, "440", "Half Installed", "tf", "2")):
            write(os.path.join(base, "steamapps", "appmanifest_%s.acf" % appid), manifest(appid, name, folder, flags))
            os.makedirs(os.path.join(base, "steamapps", "common", folder))
        self.apps = p("applications")
        write(p("applications", "editor.desktop"),
              "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor --new %F\n")
        write(p("applications", "gone.desktop"), "[Desktop Entry]\nType=Application\nName=Gone\nExec=no-such\n")
        self.menu = p("Start Menu")
        self.tool = executable(p("Apps", "Recorder", "rec.exe"))
        write(p("Start Menu", "Recorder.lnk"), lnk.shortcut(self.tool, "--from-menu", p("Apps")))
        write(p("Start Menu", "Uninstall Recorder.lnk"), lnk.shortcut(self.tool, "/u"))
        write(p("Start Menu", "Dota 2.url"), "[InternetShortcut]\nURL=steam://rungameid/570\n")
        # A game added to Steam, an Epic game, and a Desktop with Internet
        # shortcuts to both: each game once.
        write(p("Steam", "userdata", "1234", "config", "shortcuts.vdf"),
              bkv_map("shortcuts", bkv_map("0", bkv_int("appid", EMU_APPID) + bkv_str("AppName", "Emu")
                                                + bkv_str("Exe", '"%s"' % p("Games", "emu", "emu")))) + b"\x08")
        self.epic = p("Epic", "EpicGamesLauncher", "Data", "Manifests")
        os.makedirs(p("Games", "Sugar"))
        write(os.path.join(self.epic, "A1.item"), json.dumps({
            "AppName": "Sugar", "DisplayName": "Sugar Game", "InstallLocation": p("Games", "Sugar"),
            "CatalogNamespace": "ns", "CatalogItemId": "item", "AppCategories": ["public", "games"]}))
        self.desktop = p("Desktop")
        write(p("Desktop", "Sugar.url"), "[InternetShortcut]\r\nURL=%s\r\n" % EPIC_URL)
        write(p("Desktop", "Emu.url"), "[InternetShortcut]\r\nURL=steam://rungameid/%s\r\n" % EMU_ID)
        self.env = dict(os.environ, PATH=self.bin)
        self.sources = ["--steam", self.steam, "--applications", self.apps, "--start-menu", self.menu,
                        "--epic", self.epic, "--desktop", self.desktop]

    def path(self, *parts):
        return os.path.join(self.root, *parts)


def run(exe, args, env):
    p = subprocess.run([exe] + args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=120)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def dump(checker, path):
    status, out, _ = run(checker, ["--dump", path], os.environ)
    return json.loads(out) if status == 0 else None


USER_FILE = ('{\r\n\t"_comment": "mine, with tabs and CR LF",\r\n\t"run_items": {\r\n\t\t"tools": [\r\n'
             '\t\t\t{ "name": "Editor", "validate_path": "/elsewhere/editor", "cmd": "editor --new" }\r\n'
             '\t\t],\r\n\t\t"games": [\r\n\t\t\t{ "name": "My Portal", "steam_appid": "620" }\r\n\t\t]\r\n\t},\r\n'
             '\t"settings": {"visuals": {"colors": {"background": [1, 2, 3], "text": [1, 2, 3], '
             '"selected": [1, 2, 3], "available": [1, 2, 3], "missing": [1, 2, 3]}, "sizes": '
             '{"window_width": 1, "window_height": 1, "heading_font_size": 1, "item_font_size": 1, '
             '"spacing": 1, "padding": 1}}, "paths": {"steam": "/no/such/steam"}}\r\n}\r\n')


def main():
    exe, checker = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix="zyl_import_run_")
    try:
        f = Fixture(root)
        config = f.path("conf", "config_zyl_run.json")
        write(config, USER_FILE)
        before = dump(checker, config)

        # The dry run: what would be added, what was skipped, nothing changed.
        status, out, err = run(exe, ["--config", config] + f.sources, f.env)
        check("dry run: status", (status, err), (0, ""))
        for line in ("  Dota 2  [Steam app 570]", "  Recorder  [start \"\" \"%s\"]" % f.path("Start Menu", "Recorder.lnk"),
                     "Steam client (settings.paths.steam): %s" % f.steam_client, "  1 uninstaller",
                     "  1 not fully installed", "  1 program not installed", "  2 already in the configuration",
                     "  3 same game found twice"):
            check_true("dry run: report has %r" % line, line in out.splitlines(), out)
        check_true("dry run: Portal 2 is in the file already", "Portal 2  [" not in out, out)
        check("dry run: the file", read(config), USER_FILE.encode())
        check("dry run: no backup", os.path.exists(config + ".bak"), False)
        launch = f.path("conf", "zyl_run_launch")
        check("dry run: no launch files", os.path.exists(launch), False)

        status, out, err = run(exe, ["--config", config, "--verbose"] + f.sources, f.env)
        check_true("verbose: each skipped file listed",
                   ("      " + f.path("Start Menu", "Uninstall Recorder.lnk")) in out.splitlines(), out)

        # --write: the user's bytes stay, the backup is the old file.
        status, out, err = run(exe, ["--config", config, "--write"] + f.sources, f.env)
        check("write: status", (status, err), (0, ""))
        check("write: backup", read(config + ".bak"), USER_FILE.encode())
        new = read(config).decode()
        check_true("write: every byte of the user's file kept, in order (the Steam path's value replaced)",
                   subsequence(USER_FILE.replace("/no/such/steam", ""), new.replace(f.steam_client, "")), new)
        check_true("write: CR LF line ends only", "\n" not in new.replace("\r\n", ""), repr(new))
        after = dump(checker, config)
        check_true("write: the file loads", after is not None, new)
        if after and before:
            items = after["run_items"]
            emu = os.path.join(launch, "steam-%s.cmd" % EMU_ID)
            sugar = os.path.join(launch, "epic-Sugar.cmd")
            check("write: games", [(g["name"], g["steam_appid"], g["path"]) for g in items["games"]],
                  [("My Portal", "620", None), ("Dota 2", "570", None), ("Emu", None, emu), ("Sugar Game", None, sugar)])
            check("write: launch files", sorted(os.listdir(launch)), sorted([os.path.basename(emu), os.path.basename(sugar)]))
            check("write: the non-Steam game's address", read(emu),
                  ('@echo off\r\nstart "" "steam://rungameid/%s"\r\n' % EMU_ID).encode())
            check("write: the Epic game's address", read(sugar),
                  ('@echo off\r\nstart "" "%s"\r\n' % EPIC_URL.replace("%", "%%")).encode())
            check("write: tools", [(t["name"], t["validate_path"], t["cmd"]) for t in items["tools"]],
                  [("Editor", "/elsewhere/editor", "editor --new"),
                   ("Recorder", f.tool, 'start "" "%s"' % f.path("Start Menu", "Recorder.lnk"))])
            check("write: Steam client", after["settings"]["paths"]["steam"], f.steam_client)
            check("write: the rest of the settings", after["settings"]["visuals"], before["settings"]["visuals"])

        # Again: nothing new, nothing touched.
        written = read(config)
        launch_files = {name: (read(os.path.join(launch, name)), os.stat(os.path.join(launch, name)).st_mtime_ns)
                        for name in os.listdir(launch)}
        status, out, err = run(exe, ["--config", config, "--write"] + f.sources, f.env)
        check("second write: status", (status, err), (0, ""))
        check_true("second write: says nothing is new", "Nothing new" in out, out)
        check("second write: the file", read(config), written)
        check("second write: the launch files untouched",
              {name: (read(os.path.join(launch, name)), os.stat(os.path.join(launch, name)).st_mtime_ns)
               for name in os.listdir(launch)}, launch_files)

        # A broken file: the loader's message, and the file left as it is.
        broken = f.path("broken", "config_zyl_run.json")
        write(broken, '{"run_items": {"tools": [}')
        _, loader_message, _ = run(checker, [broken], os.environ)
        for args in ([], ["--write"]):
            status, out, err = run(exe, ["--config", broken] + args + f.sources, f.env)
            check("broken %r: status" % args, status, 1)
            check_true("broken %r: one line naming the file and the loader's message" % args,
                       err.count("\n") == 1 and broken in err and err.endswith(": " + loader_message), err)
            check("broken %r: the file" % args, read(broken), b'{"run_items": {"tools": [}')
            check("broken %r: no backup" % args, os.path.exists(broken + ".bak"), False)

        # No file yet: --write makes one with the example's settings.
        fresh = f.path("fresh", "config_zyl_run.json")
        os.makedirs(os.path.dirname(fresh))
        status, out, err = run(exe, ["--config", fresh] + f.sources, f.env)
        check("no file, dry run: status", (status, err, os.path.exists(fresh)), (0, "", False))
        status, out, err = run(exe, ["--config", fresh, "--write"] + f.sources, f.env)
        check("no file, write: status", (status, err), (0, ""))
        made = dump(checker, fresh)
        example = dump(checker, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                             "config_zyl_run.json"))
        check_true("no file, write: the new file loads", made is not None, read(fresh) if os.path.exists(fresh) else "")
        if made and example:
            check("no file, write: the example's look", made["settings"]["visuals"], example["settings"]["visuals"])
            check("no file, write: entries", (len(made["run_items"]["tools"]), len(made["run_items"]["games"]),
                                              made["run_items"]["workspaces"]), (2, 4, []))

        # Usage errors.
        for args in (["--bogus"], ["--config"], ["--steam"]):
            status, out, err = run(exe, args, f.env)
            check("usage %r: status" % args, status, 2)
            check_true("usage %r: says so" % args, err.startswith("zyl_run_import: "), err)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for failure in failures:
        print("FAIL " + failure)
    print("%s" % ("ok" if not failures else "%d failures" % len(failures)))
    return 1 if failures else 0


sys.exit(main())
