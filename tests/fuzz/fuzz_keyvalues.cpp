// libFuzzer target over Steam's KeyValues reader and what reads its trees.
//
// Besides "no crash, no hang, no undefined behaviour" it checks:
//   - an accepted text nests no deeper than the limit;
//   - the tree, written out again with quotes and escapes, reads back to the same tree;
//   - the library-list and manifest readers agree with the tree (they accept
//     only what the reader accepted).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "import/keyvalues.h"
#include "import/steam.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "fuzz_keyvalues check failed: %s: %s\n", what, detail.c_str());
    std::abort();
}

void quote(std::string& out, const std::string& s)
{
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\t') {
            out += "\\t";
            continue;
        }
        out += c;
    }
    out += '"';
}

void write(std::string& out, const std::vector<KvNode>& nodes, size_t depth, size_t& max_depth)
{
    max_depth = depth > max_depth ? depth : max_depth;
    for (const KvNode& n : nodes) {
        quote(out, n.key);
        if (n.is_block) {
            out += " {\n";
            write(out, n.children, depth + 1, max_depth);
            out += "}\n";
        } else {
            out += ' ';
            quote(out, n.value);
            out += '\n';
        }
    }
}

bool same(const std::vector<KvNode>& a, const std::vector<KvNode>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].value != b[i].value || a[i].is_block != b[i].is_block ||
            !same(a[i].children, b[i].children))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const KvResult r = parse_keyvalues(text);
    std::vector<std::string> paths;
    SteamManifest manifest;
    std::string error;
    const bool library = parse_library_folders(text, paths, error);
    const bool app = parse_app_manifest(text, manifest, error);
    if (!r.ok) {
        if (r.error.empty())
            fail("refused without a reason", std::string(text));
        if (library || app)
            fail("a Steam file read from text the reader refuses", std::string(text));
        return 0;
    }
    std::string again;
    size_t depth = 0;
    write(again, r.nodes, 0, depth);
    if (depth > kv_max_depth)
        fail("nested deeper than the limit", std::to_string(depth));
    const KvResult back = parse_keyvalues(again);
    if (!back.ok)
        fail("written tree does not read back", again + " -> " + back.error);
    if (!same(r.nodes, back.nodes))
        fail("written tree reads back differently", again);
    return 0;
}
