// Valve's text KeyValues, the format of Steam's libraryfolders.vdf and
// appmanifest_*.acf: quoted (or bare) keys, each followed by a quoted value or
// a { } block of further pairs. Pure: bytes in, a tree of plain records out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct KvNode {
    std::string key;
    std::string value;             // a pair's value (empty for a block)
    bool is_block = false;
    std::vector<KvNode> children;  // a block's pairs, in file order
};

struct KvResult {
    bool ok = false;
    std::vector<KvNode> nodes;  // the top-level pairs
    std::string error;          // why the text was refused, when !ok
};

// Blocks nested deeper than this are refused: no real file comes near it, and
// a hostile one must not exhaust the stack of whoever walks the tree.
constexpr size_t kv_max_depth = 64;

// Reads the whole text. `\"`, `\\`, `\n` and `\t` are read as escapes inside
// quotes, `//` starts a comment, a `[$WIN32]`-style condition after a value is
// skipped. Unbalanced braces, an unterminated string or a key without a value
// make the whole text refused.
KvResult parse_keyvalues(std::string_view text);

// The first pair whose key equals `key`, ASCII letter case ignored (Steam
// itself writes "appid" and "appID", "AppState" and "appstate").
const KvNode* kv_find(const std::vector<KvNode>& nodes, std::string_view key);

// The value of the first such pair that is a value, not a block; null otherwise.
const std::string* kv_value(const std::vector<KvNode>& nodes, std::string_view key);
