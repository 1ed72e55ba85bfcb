// The stores' own JSON files (Epic's manifests, GOG's .info, Heroic's lists)
// read into a small tree with the configuration's JSON reader: strict JSON,
// bounded in depth and size, so a broken file is refused with a reason and
// never crashes or recurses without end. Pure: bytes in, tree out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct JsonMember;

struct JsonNode {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool flag = false;   // Bool
    std::string text;    // String: its value; Number: its text as written
    // Array: items with empty keys; Object: members in file order.
    std::vector<JsonMember> members;
};

struct JsonMember {
    std::string key;
    JsonNode value;
};

// Far deeper than any store's file; deeper input is refused, not followed.
constexpr size_t json_tree_max_depth = 64;
// A store's list of a few thousand games has some 10^5 values; the tree of a
// file made of nothing but tiny values stays within memory.
constexpr size_t json_tree_max_nodes = size_t{1} << 20;

// The whole text as one JSON value (UTF-8 checked first; a byte-order mark
// is passed over). False with the
// reader's message and its line and column when it is no JSON.
bool parse_json_tree(std::string_view bytes, JsonNode& root, std::string& error);

// The same for a file whose value must be an object ("not a JSON object").
bool parse_json_object(std::string_view bytes, JsonNode& root, std::string& error);

// The member of that key of an object (the last when repeated), or null.
const JsonNode* json_member(const JsonNode& object, std::string_view key);
// The string value of that member, or null when absent or not a string.
const std::string* json_string(const JsonNode& object, std::string_view key);
// That string member's value, empty when absent or not a string.
std::string json_text(const JsonNode& object, std::string_view key);
// True only when that member is the literal true.
bool json_true(const JsonNode& object, std::string_view key);
