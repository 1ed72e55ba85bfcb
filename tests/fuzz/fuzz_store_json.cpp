// libFuzzer target over the stores' JSON: the bounded tree reader and
// Heroic's list readers on top of it, and the launch files made of what
// they give.
//
// Besides "no crash, no hang, no undefined behaviour" it checks:
//   - the tree reader accepts exactly what the configuration's syntax check
//     accepts, unless the text is past the tree's depth or size bound or
//     holds an unpaired surrogate escape (the check lets that pass in text it
//     only skips; the tree keeps every text, as the loader's used texts);
//   - an accepted tree, written out again, reads back to the same tree;
//   - the list readers accept only what the tree reader accepts;
//   - a launch file made for a game read from the input is a desktop entry
//     whose Exec gives back the very arguments it was made of.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/json_reader.h"
#include "import/desktop_entry.h"
#include "import/gog.h"
#include "import/heroic.h"
#include "import/json_tree.h"
#include "import/launch_file.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "fuzz_store_json check failed: %s: %s\n", what, detail.c_str());
    std::abort();
}

void quote(std::string& out, const std::string& s)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void write(std::string& out, const JsonNode& n)
{
    switch (n.kind) {
    case JsonNode::Kind::Null: out += "null"; return;
    case JsonNode::Kind::Bool: out += n.flag ? "true" : "false"; return;
    case JsonNode::Kind::Number: out += n.text; return;
    case JsonNode::Kind::String: quote(out, n.text); return;
    case JsonNode::Kind::Array:
    case JsonNode::Kind::Object: break;
    }
    const bool object = n.kind == JsonNode::Kind::Object;
    out += object ? '{' : '[';
    for (size_t i = 0; i < n.members.size(); ++i) {
        if (i)
            out += ',';
        if (object) {
            quote(out, n.members[i].key);
            out += ':';
        }
        write(out, n.members[i].value);
    }
    out += object ? '}' : ']';
}

bool same(const JsonNode& a, const JsonNode& b)
{
    if (a.kind != b.kind || a.flag != b.flag || a.text != b.text || a.members.size() != b.members.size())
        return false;
    for (size_t i = 0; i < a.members.size(); ++i)
        if (a.members[i].key != b.members[i].key || !same(a.members[i].value, b.members[i].value))
            return false;
    return true;
}

void check_launch_files(const std::vector<HeroicGame>& games)
{
    for (const HeroicGame& g : games) {
        const std::string address = heroic_address(g);
        if (address.empty())
            continue;
        const std::vector<std::string> args{"xdg-open", address};
        std::string text, error;
        if (!desktop_launch_text(g.title, args, "", text, error))
            continue;
        const DesktopEntry e = parse_desktop_entry(text, "");
        std::vector<std::string> back;
        if (e.name != g.title || !desktop_exec_arguments(e, "/l.desktop", back, error) || back != args)
            fail("a launch file does not give back its command", text);
        if (store_game_key(args) != "heroic:" + g.id)
            fail("a launch address does not give back its game", address);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JsonNode root;
    std::string error;
    const bool tree = parse_json_tree(text, root, error);
    std::string_view body = text;  // the tree passes over a byte-order mark
    if (body.starts_with("\xEF\xBB\xBF"))
        body.remove_prefix(3);
    if (json_valid_utf8(body)) {
        JsonError e;
        const bool syntax = json_check_syntax(body, e);
        bool bounded = true;
        for (const char* allowed : {"nested deeper", "more than", json_code_message(JsonCode::LoneLeadingSurrogateInHexEscape),
                                    json_code_message(JsonCode::UnexpectedEndOfHexEscape)})
            bounded = bounded && error.find(allowed) == std::string::npos;
        if (tree != syntax && (tree || bounded))
            fail(tree ? "a tree read from text the syntax check refuses" : "text the syntax check accepts refused",
                 std::string(text) + " -> " + error);
    } else if (tree) {
        fail("a tree read from text that is not UTF-8", std::string(text));
    }
    if (tree) {
        std::string again;
        write(again, root);
        JsonNode back;
        if (!parse_json_tree(again, back, error))
            fail("written tree does not read back", again + " -> " + error);
        if (!same(root, back))
            fail("written tree reads back differently", again);
    }
    std::vector<HeroicGame> legendary, gog;
    const bool l = parse_legendary_installed(text, legendary, error);
    const bool g = parse_heroic_gog_installed(text, gog, error);
    GogInfo gog_info;
    const bool info = parse_gog_info(text, gog_info, error);
    if ((l || g || info) && !tree)
        fail("a store list read from text the tree reader refuses", std::string(text));
    check_launch_files(legendary);
    check_launch_files(gog);
    return 0;
}
