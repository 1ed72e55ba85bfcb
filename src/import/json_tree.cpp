/*
 * Reads JSON into a tree of JsonNode by recursive descent, then answers lookups in it. value reads
 * one value and hands arrays and objects to container, which calls value again for each element;
 * both advance the same reader and share one node count. parse_json_tree wraps this with the
 * checks on the text as a whole and turns a failure into a message. The lookups return pointers
 * into the tree, so it must outlive them.
 */
#include "import/json_tree.h"

#include "config/json_reader.h"

namespace {

// The state of one parse. nodes runs over the whole tree, so the limit holds for the total and not
// per container. Once a method returns false its callers return at once, leaving the node half
// filled.
struct TreeReader {
    JsonReader r;
    size_t nodes = 0;

    TreeReader(std::string_view text, JsonError& e) : r(text, e) {}

    bool too_deep() { return r.fail_custom("nested deeper than " + std::to_string(json_tree_max_depth) + " levels"); }

    // The members of an object or the items of an array, after its opening
    // bracket; `close` is ']' or '}'.
    bool container(JsonNode& node, char close, size_t depth)
    {
        // Tells an empty container from a trailing comma: in "[]" the bracket comes while first is
        // still true, in "[1,]" it follows a comma and is refused.
        bool first = true;
        for (;;) {
            int c = r.skip_ws();
            if (c < 0)
                return r.fail_peek(close == '}' ? JsonCode::EofWhileParsingObject : JsonCode::EofWhileParsingList);
            if (c == close && first) {
                ++r.p;
                return true;
            }
            if (!first) {
                if (c == close) {
                    ++r.p;
                    return true;
                }
                if (c != ',')
                    return r.fail_peek(close == '}' ? JsonCode::ExpectedObjectCommaOrEnd
                                                    : JsonCode::ExpectedListCommaOrEnd);
                ++r.p;
                // Read again so that the key check below sees what follows the comma. It may be
                // the end of the text, which is why that check also handles a negative c.
                c = r.skip_ws();
                if (c == close)
                    return r.fail_peek(JsonCode::TrailingComma);
            }
            first = false;
            std::string key;
            if (close == '}') {
                if (c != '"')
                    return r.fail_peek(c < 0 ? JsonCode::EofWhileParsingValue : JsonCode::KeyMustBeAString);
                ++r.p;
                std::string_view k;
                if (!r.parse_key(k))
                    return false;
                // Copied, because the tree must own its keys and not lean on the reader's view.
                key.assign(k);
                c = r.skip_ws();
                if (c != ':')
                    return r.fail_peek(c < 0 ? JsonCode::EofWhileParsingObject : JsonCode::ExpectedColon);
                ++r.p;
            }
            // The member is put in place first and then filled through a reference. That reference
            // stays valid because the recursion adds only to the child's own members, never to
            // this vector.
            node.members.push_back({std::move(key), JsonNode{}});
            if (!value(node.members.back().value, depth + 1))
                return false;
        }
    }

    bool value(JsonNode& node, size_t depth)
    {
        // Containers count as well as their contents: "[1,2]" uses three.
        if (++nodes > json_tree_max_nodes)
            return r.fail_custom("more than " + std::to_string(json_tree_max_nodes) + " values");
        const int c = r.skip_ws();
        switch (c) {
        case -1: return r.fail_peek(JsonCode::EofWhileParsingValue);
        // The first letter is consumed here, so parse_ident checks only the rest of the word.
        case 'n': ++r.p; node.kind = JsonNode::Kind::Null; return r.parse_ident("ull");
        case 't': ++r.p; node.kind = JsonNode::Kind::Bool; node.flag = true; return r.parse_ident("rue");
        case 'f': ++r.p; node.kind = JsonNode::Kind::Bool; return r.parse_ident("alse");
        case '"': ++r.p; node.kind = JsonNode::Kind::String; return r.parse_str(node.text);
        case '[':
        case '{':
            ++r.p;  // the refusal points at the bracket too many
            // The root has depth 0, so 64 nested brackets pass at depths 0 to 63 and the 65th is
            // refused. This also bounds the recursion.
            if (depth >= json_tree_max_depth)
                return too_deep();
            node.kind = c == '[' ? JsonNode::Kind::Array : JsonNode::Kind::Object;
            return container(node, c == '[' ? ']' : '}', depth);
        default: break;
        }
        // Only its syntax matters: a number too large for a double is still a number.
        const char* start = r.p;
        // Stray characters arrive here too and are left to ignore_value to refuse.
        if (!r.ignore_value())
            return false;
        node.kind = JsonNode::Kind::Number;
        // The text is kept as written, so "-12.50" does not lose its final zero.
        node.text.assign(start, r.p);
        return true;
    }
};

}  // namespace

bool parse_json_tree(std::string_view bytes, JsonNode& root, std::string& error)
{
    root = JsonNode{};
    if (bytes.starts_with("\xEF\xBB\xBF"))  // Windows' editors and some stores write one
        bytes.remove_prefix(3);
    // Runs after the mark is removed, and json_locate gets the same shortened view, so columns do
    // not count the mark.
    if (!json_valid_utf8(bytes)) {
        error = "not UTF-8";
        return false;
    }
    JsonError e;
    TreeReader t(bytes, e);
    // Only white space may follow the value: "{} x" is refused at the x.
    const bool ok = t.value(root, 0) && (t.r.skip_ws() < 0 || t.r.fail_peek(JsonCode::TrailingCharacters));
    if (!ok) {
        json_locate(bytes, e);
        error = e.message + " at line " + std::to_string(e.line) + " column " + std::to_string(e.column);
        // Drops the half-built tree, so after a syntax error the caller holds a plain Null.
        root = JsonNode{};
    }
    return ok;
}

bool parse_json_object(std::string_view bytes, JsonNode& root, std::string& error)
{
    if (!parse_json_tree(bytes, root, error))
        return false;
    if (root.kind != JsonNode::Kind::Object) {
        error = "not a JSON object";
        return false;
    }
    return true;
}

const JsonNode* json_member(const JsonNode& object, std::string_view key)
{
    // Lets callers query any node without checking its kind first. A bare 5 in Heroic's list has
    // no appName and is passed over like any other entry without one.
    if (object.kind != JsonNode::Kind::Object)
        return nullptr;
    // The last of a repeated key, as the stores' own readers take it.
    for (auto it = object.members.rbegin(); it != object.members.rend(); ++it)
        if (it->key == key)
            return &it->value;
    return nullptr;
}

const std::string* json_string(const JsonNode& object, std::string_view key)
{
    const JsonNode* v = json_member(object, key);
    // A member that is present but empty gives a pointer to an empty string, not null; json_text
    // makes the two cases look alike.
    return v && v->kind == JsonNode::Kind::String ? &v->text : nullptr;
}

std::string json_text(const JsonNode& object, std::string_view key)
{
    const std::string* s = json_string(object, key);
    return s ? *s : std::string();
}

bool json_true(const JsonNode& object, std::string_view key)
{
    const JsonNode* v = json_member(object, key);
    // There is no conversion: the string "true" and the number 1 both count as false.
    return v && v->kind == JsonNode::Kind::Bool && v->flag;
}
