#!/usr/bin/env python3
"""Writes seed inputs for the importer's fuzz targets: KeyValues files as Steam
writes them, and shortcuts holding a LinkInfo (both forms), strings and an
environment block, laid out as the shell-link format describes.

And seeds for the other stores' readers, each led by the byte that chooses
its reader in fuzz_store_files: a shortcuts.vdf with both spellings of its
keys, Internet shortcuts naming each store's address, an Epic manifest and
its list of installs, a GOG .info; and the stores' JSON files as Heroic and
GOG write them, for fuzz_store_json.

usage: import_seeds.py KEYVALUES_DIR SHELL_LINK_DIR STORE_FILES_DIR STORE_JSON_DIR
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "import"))
from bkv import bkv_int, bkv_map, bkv_str  # noqa: E402

KV = {
    "manifest.acf": '"AppState"\n{\n\t"appid"\t\t"620"\n\t"name"\t\t"Portal \\"2\\""\n\t"StateFlags"\t\t"4"\n'
                    '\t"installdir"\t\t"Portal 2"\n\t"UserConfig"\n\t{\n\t\t"language"\t\t"english"\n\t}\n}\n',
    "libraries-current.vdf": '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"C:\\\\Steam"\n\t\t"apps"\n\t\t{\n'
                             '\t\t\t"228980"\t\t"0"\n\t\t}\n\t}\n}\n',
    "libraries-old.vdf": '"LibraryFolders"\n{\n\t"TimeNextStatsReport"\t"1"\n\t"1"\t"D:\\\\SteamLibrary"\n}\n'
                         '// a comment [$WIN32]\n',
}

CLSID = bytes([0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46])


def utf16z(s):
    return s.encode("utf-16-le") + b"\0\0"


def link(unicode_info, env):
    flags = 0x1 | 0x2 | 0x10 | 0x20 | 0x80 | (0x200 if env else 0)
    out = struct.pack("<I", 0x4C) + CLSID + struct.pack("<I", flags) + bytes(0x4C - 24)
    out += struct.pack("<H", 6) + b"\x04\x00ab\x00\x00"
    header = 0x24 if unicode_info else 0x1C
    volume = struct.pack("<IIII", 0x11, 3, 0x12345678, 0x10) + b"\0"
    base = b"C:\\Apps\\app.exe\0"
    body = volume + base + b"\0"
    fields = [header, 1, header, header + len(volume), 0, header + len(volume) + len(base)]
    if unicode_info:
        uni_base = header + len(body)
        body += utf16z("C:\\Äpps\\app.exe")
        fields += [uni_base, header + len(body)]
        body += b"\0\0"
    info = struct.pack("<%dI" % len(fields), *fields) + body
    out += struct.pack("<I", 4 + len(info)) + info
    for s in ("C:\\Apps", "--fast \"two words\""):
        out += struct.pack("<H", len(s)) + s.encode("utf-16-le")
    if env:
        target = "%ProgramFiles%\\App\\app.exe"
        out += struct.pack("<II", 0x314, 0xA0000001) + target.encode().ljust(260, b"\0")
        out += target.encode("utf-16-le").ljust(520, b"\0")
    return out + struct.pack("<I", 0)


def store_files():
    entries = bkv_map("0", bkv_int("appid", -1054563406) + bkv_str("AppName", "Emu") + bkv_str("Exe", '"C:\\e.exe"')
                      + bkv_str("StartDir", '"C:\\"') + bkv_int("IsHidden", 0) + bkv_map("tags", bkv_str("0", "x")))
    entries += bkv_map("1", bkv_int("appid", 5) + bkv_str("appname", "Low") + bkv_str("exe", "/g/low")
                       + b"\x07LastPlayTime\0" + struct.pack("<Q", 1) + b"\x03Scale\0" + struct.pack("<f", 1.5))
    files = {"shortcuts.vdf": b"\x00" + bkv_map("shortcuts", entries) + b"\x08"}
    for name, url in (("steam", "steam://rungameid/620"), ("nonsteam", "steam://rungameid/13917287302093619200"),
                      ("epic", "com.epicgames.launcher://apps/ns%3Aitem%3AFortnite?action=launch&silent=true"),
                      ("uplay", "uplay://launch/635/0"), ("web", "https://example.org/")):
        files[name + ".url"] = b"\x01[InternetShortcut]\r\nIDList=\r\nURL=" + url.encode() + b"\r\n"
    manifest = ('{"FormatVersion": 0, "bIsIncompleteInstall": false, "AppName": "Sugar", "DisplayName": "Sugar \\"G\\"",'
                ' "InstallLocation": "C:\\\\Games\\\\Sugar", "CatalogNamespace": "ns", "CatalogItemId": "item",'
                ' "MainGameAppName": "", "AppCategories": ["public", "games"], "ExpectingDLCInstalled": {}}')
    installed = '{"InstallationList": [{"InstallLocation": "C:\\\\Games\\\\Sugar", "AppName": "Sugar"}]}'
    files["epic.item"] = b"\x02" + manifest.encode()
    files["LauncherInstalled.dat"] = b"\x02" + installed.encode()
    files["goggame-1.info"] = (b'\x02{"gameId": "1", "rootGameId": "1", "name": "G", "playTasks": [{"isPrimary": true,'
                               b' "type": "FileTask", "path": "bin/g.exe", "workingDir": "bin", "arguments": "-x"}]}')
    return files


STORE_JSON = {
    "legendary.json": '{"Fish": {"app_name": "Fish", "title": "Fish \\"Game\\"", "install_path": "/g/Fish",'
                      ' "executable": "Fish.exe", "platform": "Windows", "is_dlc": false, "install_size": 1234567890,'
                      ' "version": "1.0", "can_run_offline": true, "install_tags": [], "egl_guid": ""},'
                      ' "FishDLC": {"app_name": "FishDLC", "title": "Fish DLC", "install_path": "/g/Fish",'
                      ' "is_dlc": true}}',
    "gog.json": '{"installed": [{"platform": "linux", "executable": "", "install_path": "/g/GOG Game",'
                ' "install_size": "1.2 GiB", "is_dlc": false, "version": "2.1", "appName": "1207658924",'
                ' "installedWith": null, "language": "en-US", "versionEtag": "\\u00e9"}]}',
    "goggame.info": '{"buildId": "1", "clientId": "2", "gameId": "1207658924", "rootGameId": "1207658924",'
                    ' "name": "The GOG Game", "playTasks": [{"category": "game", "isPrimary": true,'
                    ' "path": "game/run.sh", "type": "FileTask", "workingDir": "game"}], "version": 1}',
}


def main():
    kv_dir, lnk_dir, files_dir, json_dir = sys.argv[1:5]
    for name, data in store_files().items():
        with open(os.path.join(files_dir, name), "wb") as f:
            f.write(data)
    for name, text in STORE_JSON.items():
        with open(os.path.join(json_dir, name), "w") as f:
            f.write(text)
    for name, text in KV.items():
        with open(os.path.join(kv_dir, name), "w") as f:
            f.write(text)
    for unicode_info in (False, True):
        for env in (False, True):
            with open(os.path.join(lnk_dir, "seed-%d%d.lnk" % (unicode_info, env)), "wb") as f:
                f.write(link(unicode_info, env))


main()
