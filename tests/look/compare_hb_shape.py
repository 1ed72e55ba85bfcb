#!/usr/bin/env python3
"""The launcher's glyph runs against hb-shape (Debian's libharfbuzz-bin).

Usage: compare_hb_shape.py NAMES.txt [EMULATOR...] SHAPE_RUNS

SHAPE_RUNS (tests/look/shape_runs.cpp, run under EMULATOR, e.g. Wine, when
given) prints each run of each name as the launcher shapes it: its font file,
face, direction, script, the run's text with the text around it, and its
glyphs in HarfBuzz's serialisation. hb-shape shapes the same run from the same
file with the same context, direction and script; the two must be equal.
Every name must have runs; a line "#scripts: Arab Hebr ..." in NAMES.txt
names scripts that the runs must cover (so the table cannot lose one).
"""

import os
import shutil
import subprocess
import sys

def host_path(path, emulator):
    """A file the program named, as a path of this system (Wine: C:\\... -> /...).

    Resolved through the prefix's drive links, each part matched without
    regard to case as Windows does; winepath would need a round trip to the
    wineserver per file, and has been seen to fail while the session was busy.
    """
    if not (emulator and len(path) > 1 and path[1] == ":"):
        return path
    here = os.path.join(os.environ["WINEPREFIX"], "dosdevices", path[:2].lower())
    for part in filter(None, path[2:].replace("\\", "/").split("/")):
        entries = {name.lower(): name for name in os.listdir(here)}
        if part.lower() not in entries:
            raise FileNotFoundError(f"{path}: no {part!r} in {here}")
        here = os.path.join(here, entries[part.lower()])
    return here


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    names_file, command = sys.argv[1], sys.argv[2:]
    emulator = command[:-1]
    hb_shape = shutil.which("hb-shape")
    if not hb_shape:
        print("hb-shape is missing (Debian: libharfbuzz-bin)")
        return 1
    lines = open(names_file, encoding="utf-8").read().splitlines()
    names = [line for line in lines if line and line[0] != "#"]
    wanted = {script for line in lines if line.startswith("#scripts:") for script in line[9:].split()}
    out = subprocess.run(command + [names_file], capture_output=True, timeout=240)
    if out.returncode != 0:
        print(f"{' '.join(command)} failed ({out.returncode}): {out.stderr.decode(errors='replace')}")
        return 1
    failures, scripts, runs_of = [], set(), {}
    env = dict(os.environ, LC_ALL="C.UTF-8")
    for line in out.stdout.decode("utf-8").splitlines():
        path, index, direction, script, before, text, after, ours = line.split("\t")
        whole = before + text + after
        runs_of[whole] = runs_of.get(whole, 0) + 1
        scripts.add(script)
        args = [hb_shape, "--no-glyph-names", "--utf8-clusters", f"--face-index={index}", f"--direction={direction}",
                f"--script={script}", f"--text-before={before}", f"--text-after={after}",
                host_path(path, emulator), text]
        reference = subprocess.run(args, capture_output=True, text=True, env=env, check=True).stdout.strip()
        if reference != ours:
            failures.append(f"{whole!r}: run {text!r} ({direction}, {script}, {path}):\n"
                            f"  ours     {ours}\n  hb-shape {reference}")
    for name in names:
        if name not in runs_of:
            failures.append(f"{name!r}: no runs")
    missing = wanted - scripts
    if missing:
        failures.append(f"no run in the scripts {sorted(missing)}")
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{sum(runs_of.values())} runs of {len(names)} names equal hb-shape's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
