"""Where the resident memory of each program goes: its /proc/PID/smaps as
firstframe.c copied it (--smaps), the resident pages of each mapping summed
by kind, in MiB, side by side, with the first program's excess over each
other one.

    memory.py WORK PROGRAM...   (reads WORK/smaps-PROGRAM)"""
import os
import re
import sys

KINDS = [
    ("font files", re.compile(r"\.(ttf|otf|ttc|pfb|pfa|fon)$", re.I)),
    ("OpenGL driver (Mesa, LLVM)", re.compile(r"(dri|libLLVM|libgallium|mesa|libGLX|libGL|libEGL|libglapi|"
                                              r"libdrm|libvulkan|winex11|opengl32)", re.I)),
    ("Windows DLLs and programs (Wine)", re.compile(r"\.(dll|exe|drv|sys)$", re.I)),
    ("Wine's own (loader, server files)", re.compile(r"(/wine|wineserver|\.nls$|\.reg$)", re.I)),
    ("other shared libraries", re.compile(r"\.so(\.[0-9.]+)?$")),
]


def kind_of(path):
    if path in ("", "[heap]") or path.startswith("[anon"):
        return "heap and anonymous"
    if path.startswith("[stack"):
        return "stacks"
    for name, pattern in KINDS:
        if pattern.search(path):
            return name
    if path.startswith("["):
        return "kernel ([vvar], [vdso], ...)"
    if path.startswith("/dev/") or path.startswith("/memfd:") or path.startswith("/SYSV"):
        return "shared memory (X, Wine)"
    return "other files (the program, caches)"


def read(path):
    sizes, current = {}, None
    for line in open(path, errors="replace"):
        head = line.split()
        if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
            current = kind_of(line.split(None, 5)[5].strip() if len(head) > 5 else "")
        elif head and head[0] == "Rss:" and current:
            sizes[current] = sizes.get(current, 0) + int(head[1])
    return {k: v / 1024 for k, v in sizes.items()}


def main():
    work, programs = sys.argv[1], sys.argv[2:]
    found = {p: read(os.path.join(work, "smaps-" + p)) for p in programs
             if os.path.exists(os.path.join(work, "smaps-" + p))}
    if not found:
        return
    shown = list(found)
    kinds = sorted({k for v in found.values() for k in v}, key=lambda k: -max(v.get(k, 0) for v in found.values()))
    first = shown[0]
    print()
    print("resident memory by kind, MiB (the idle run, 1 s after the first frame)")
    header = "%-36s" % "kind" + "".join("%15s" % p for p in shown) + "".join(
        "%18s" % ("%s-%s" % (first[:7], p[:10])) for p in shown[1:])
    print(header)
    for k in kinds + ["total"]:
        values = [sum(found[p].values()) if k == "total" else found[p].get(k, 0) for p in shown]
        print("%-36s" % k + "".join("%15.1f" % v for v in values) +
              "".join("%+18.1f" % (values[0] - v) for v in values[1:]))


main()
