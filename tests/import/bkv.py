"""Valve's binary KeyValues (Steam's shortcuts.vdf), written pair by pair: a
map holds the pairs given and its end byte."""
import struct


def bkv_map(key, body):
    return b"\x00" + key.encode() + b"\0" + body + b"\x08"


def bkv_str(key, value):
    return b"\x01" + key.encode() + b"\0" + value.encode() + b"\0"


def bkv_int(key, value):
    return b"\x02" + key.encode() + b"\0" + struct.pack("<i", value)
