"""Shortcut (.lnk) files for the program tests, laid out as the public
shell-link format describes: a header, a LinkInfo with the target's local
path (Unicode form), and the working folder and arguments as strings."""
import struct

CLSID = bytes([0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46])


def shortcut(target, arguments="", working_dir=""):
    flags = 0x2 | 0x80 | (0x10 if working_dir else 0) | (0x20 if arguments else 0)
    out = struct.pack("<I", 0x4C) + CLSID + struct.pack("<I", flags) + bytes(0x4C - 24)
    header = 0x24
    volume = struct.pack("<IIII", 0x11, 3, 0x12345678, 0x10) + b"\0"
    body = volume + b"?\0" + b"\0"
    uni_base = header + len(body)
    body += target.encode("utf-16-le") + b"\0\0"
    uni_suffix = header + len(body)
    body += b"\0\0"
    fields = [header, 1, header, header + len(volume), 0, header + len(volume) + 2, uni_base, uni_suffix]
    info = struct.pack("<8I", *fields) + body
    out += struct.pack("<I", 4 + len(info)) + info
    for s in (working_dir, arguments):
        if s:
            out += struct.pack("<H", len(s.encode("utf-16-le")) // 2) + s.encode("utf-16-le")
    return out + struct.pack("<I", 0)
