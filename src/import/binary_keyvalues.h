// Valve's binary KeyValues, the format of Steam's shortcuts.vdf: each pair is
// a type byte, a NUL-terminated key and a value; 0x00 opens a map that 0x08
// (0x0B in some writers) closes. Read into the same tree as the text form, so
// that one set of lookups (kv_find, kv_value) serves both. Pure.
#pragma once

#include <string_view>

#include "import/keyvalues.h"

// Strings (0x01) are kept as written; int32 (0x02), float32 (0x03) and
// uint64 (0x07) values become their decimal text. Maps deeper than
// kv_max_depth, an unknown type byte, a key or string without its NUL, a map
// left open, or bytes after the last map's end make the whole file refused.
KvResult parse_binary_keyvalues(std::string_view bytes);
