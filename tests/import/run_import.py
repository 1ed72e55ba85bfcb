#!/usr/bin/env python3
"""zyl_run_import as users run it, on folders made here: the dry run changes
nothing, --write adds what is new and keeps the rest of the file byte for
byte with a backup, a second --write adds nothing, a broken file is refused
and left alone, a missing one is made with the example's settings. Heroic's
and Lutris's games get launch files beside the configuration, their stores'
own desktop shortcuts are passed over, and a Lutris database locked by another
process is reported at once while the rest still imports.

usage: run_import.py ZYL_RUN_IMPORT ZYL_RUN_CHECK
"""
import json
import os
import shutil
import sqlite3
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


LUTRIS_TABLES = ("CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, slug TEXT, runner TEXT, directory TEXT, "
                 "installed INTEGER, configpath TEXT)")


def make_lutris(path, rows):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    db = sqlite3.connect(path)
    db.execute(LUTRIS_TABLES)
    db.executemany("INSERT INTO games (id, name, slug, runner, installed) VALUES (?, ?, ?, 'linux', ?)", rows)
    db.commit()
    db.close()


class Stores:
    """Heroic's configuration folder and Lutris's data folder, and the stores'
    own desktop shortcuts of the same games."""

    def __init__(self, f):
        p = f.path
        game = p("Games", "Fish")
        os.makedirs(game)
        write(p("heroic", "legendaryConfig", "legendary", "installed.json"), json.dumps({
            "Fish": {"app_name": "Fish", "title": "Fish Game", "install_path": game, "is_dlc": False},
            "FishDLC": {"app_name": "FishDLC", "title": "Fish DLC", "install_path": game, "is_dlc": True}}))
        make_lutris(p("lutris", "pga.db"), [(1, "Quake", "quake", 1), (2, "Removed", "removed", 0)])
        write(p("shortcuts", "applications", "net.lutris.quake-1.desktop"),
              "[Desktop Entry]\nType=Application\nName=Quake\nExec=env LUTRIS_SKIP_INIT=1 lutris lutris:rungameid/1\n")
        write(p("shortcuts", "applications", "Fish.desktop"),
              "[Desktop Entry]\nType=Application\nName=Fish Game\nExec=xdg-open heroic://launch/legendary/Fish\n")
        for client in ("env", "xdg-open"):  # the shortcuts' programs, so that they would be tools
            executable(p("bin", client))
        self.sources = ["--heroic", p("heroic"), "--lutris", p("lutris"), "--applications", p("shortcuts", "applications")]
        # The same read as the system's: Heroic in XDG_CONFIG_HOME, Lutris and
        # the user's desktop files in XDG_DATA_HOME, the shortcuts in XDG_DATA_DIRS.
        self.system_env = dict(f.env, HOME=p("no-home"), XDG_CONFIG_HOME=f.root, XDG_DATA_HOME=f.root,
                               XDG_DATA_DIRS=p("shortcuts"))


def check_stores(exe, checker, f):
    stores = Stores(f)
    config = f.path("stores", "config_zyl_run.json")
    write(config, USER_FILE)
    launch = os.path.join(os.path.realpath(f.path("stores")), "zyl_run_launch")
    fish = os.path.join(launch, "heroic-legendary-Fish.desktop")
    quake = os.path.join(launch, "lutris-1.desktop")
    status, out, err = run(exe, ["--config", config] + stores.sources, f.env)
    check("stores, dry run: status", (status, err), (0, ""))
    for line in ("  Fish Game  [%s]" % fish, "  Quake  [%s]" % quake, "  1 DLC", "  1 not installed",
                 "  2 same game found twice"):
        check_true("stores, dry run: report has %r" % line, line in out.splitlines(), out)
    check("stores, dry run: no launch file", os.path.exists(launch), False)

    status, out, err = run(exe, ["--config", config, "--write"] + stores.sources, f.env)
    check("stores, write: status", (status, err), (0, ""))
    check_true("stores, write: says where the launch files are", "(2 launch files in %s)" % launch in out, out)
    made = dump(checker, config)
    if made:
        check("stores, write: games", [(g["name"], g.get("steam_appid"), g.get("path")) for g in made["run_items"]["games"]],
              [("My Portal", "620", None), ("Fish Game", None, fish), ("Quake", None, quake)])
    for path, command in ((fish, 'xdg-open "heroic://launch?appName=Fish&runner=legendary"'),
                          (quake, "lutris lutris:rungameid/1")):
        text = read(path).decode() if os.path.exists(path) else ""
        check_true("stores, write: %s starts %s" % (path, command), ("\nExec=%s\n" % command) in text, text)
        check_true("stores, write: %s is a program" % path, os.access(path, os.X_OK))

    written = read(config)
    status, out, err = run(exe, ["--config", config, "--write"] + stores.sources, f.env)
    check("stores, second write: nothing new", (status, err, "Nothing new" in out, read(config)), (0, "", True, written))

    # Folders named by hand: a game missing from them is not taken as gone.
    installed_json = f.path("heroic", "legendaryConfig", "legendary", "installed.json")
    listed = read(installed_json)
    write(installed_json, "{}")
    status, out, err = run(exe, ["--config", config, "--write"] + stores.sources, f.env)
    check("by hand, uninstalled: nothing removed", (status, err, os.path.exists(fish), read(config)),
          (0, "", True, written))

    # The system's stores read whole: the game uninstalled loses its launch
    # file, so the entry shows missing; installed again, the file is made
    # again. The configuration stays as it is.
    status, out, err = run(exe, ["--config", config], stores.system_env)
    check_true("uninstalled, dry run: the file to be removed", ("  %s" % fish) in out.splitlines()
               and os.path.exists(fish), out)
    status, out, err = run(exe, ["--config", config, "--write"], stores.system_env)
    check("uninstalled, write", (status, err, os.path.exists(fish), os.path.exists(quake), read(config)),
          (0, "", False, True, written))
    check_true("uninstalled: Heroic's shortcut left behind is no tool", "  1 game no longer installed in its store"
               in out.splitlines(), out)
    write(installed_json, listed)
    status, out, err = run(exe, ["--config", config, "--write"], stores.system_env)
    check("installed again, write", (status, err, os.path.exists(fish), read(config)), (0, "", True, written))
    check_true("installed again: says so", "1 launch file made again" in out, out)

    # Lutris saving its database just now (another process holds its write
    # lock): reported at once, Heroic's game still found.
    holder = subprocess.Popen([sys.executable, "-c",
                               "import sqlite3, sys\n"
                               "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                               "db.execute('BEGIN EXCLUSIVE')\n"
                               "print('locked', flush=True)\n"
                               "sys.stdin.read()\n", f.path("lutris", "pga.db")],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        check("locked: the holder has the lock", holder.stdout.readline(), "locked\n")
        fresh = f.path("locked", "config_zyl_run.json")
        write(fresh, USER_FILE)
        status, out, err = run(exe, ["--config", fresh] + stores.sources, f.env)
        check("locked: status", (status, err), (0, ""))
        check_true("locked: reported", "  1 Lutris database unreadable (database locked by Lutris just now)"
                   in out.splitlines(), out)
        check_true("locked: Heroic's game still found", "  Fish Game  [" in out, out)
        check_true("locked: the Lutris game's own shortcut is then a tool",
                   "  Quake  [env LUTRIS_SKIP_INIT=1 lutris lutris:rungameid/1]" in out.split("Tools (")[-1], out)
        check_true("locked: Heroic's shortcut of its game still passed over", "  1 same game found twice" in out, out)
    finally:
        holder.stdin.close()
        holder.wait(timeout=60)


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
            emu = os.path.join(launch, "steam-%s.desktop" % EMU_ID)
            sugar = os.path.join(launch, "epic-Sugar.desktop")
            check("write: games", [(g["name"], g["steam_appid"], g["path"]) for g in items["games"]],
                  [("My Portal", "620", None), ("Dota 2", "570", None), ("Emu", None, emu), ("Sugar Game", None, sugar)])
            check("write: launch files", sorted(os.listdir(launch)), sorted([os.path.basename(emu), os.path.basename(sugar)]))
            # Desktop entries Linux starts as programs, % written %% in Exec.
            for path, exec_line in ((emu, "xdg-open steam://rungameid/%s" % EMU_ID),
                                    (sugar, 'xdg-open "%s"' % EPIC_URL.replace("%", "%%"))):
                text = read(path).decode() if os.path.exists(path) else ""
                check_true("write: %s starts %s" % (path, exec_line), ("\nExec=%s\n" % exec_line) in text
                           and text.startswith("#!") and os.access(path, os.X_OK), text)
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

        check_stores(exe, checker, f)

        # Usage errors.
        for args in (["--bogus"], ["--config"], ["--steam"], ["--heroic"], ["--lutris"]):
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
