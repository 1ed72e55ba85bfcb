// The stores' JSON read into a bounded tree with the configuration's
// reader: values as written, and refusals with the reader's message and
// position.
#include "import/json_tree.h"

#include <gtest/gtest.h>

namespace {

// Parses texts with parse_json_tree into one root and one error string used again for each call,
// then looks members up by name. The accepted texts show what the tree keeps, the refused ones the
// exact message with its line and column.
TEST(JsonTree, ValuesAndRefusals)
{
    JsonNode root;
    std::string error;
    ASSERT_TRUE(parse_json_tree("\xEF\xBB\xBF {\"a\": 3, \"a\": [1, -2.5e3, \"x\\u00e9\", true, null, {}], \"b\": false} ", root, error))
        << error;
    // The key "a" stands twice in the text, first as 3 and then as the array; the later one is
    // found.
    const JsonNode* a = json_member(root, "a");
    ASSERT_TRUE(a && a->kind == JsonNode::Kind::Array);
    ASSERT_EQ(a->members.size(), 6u);
    // A number keeps its spelling, so nothing is rounded.
    EXPECT_EQ(a->members[1].value.text, "-2.5e3");
    EXPECT_EQ(a->members[2].value.text, "x\xc3\xa9");
    EXPECT_TRUE(a->members[3].value.flag);
    EXPECT_FALSE(json_true(root, "b"));
    // A member of another type gives null, as b is a boolean here.
    EXPECT_EQ(json_string(root, "b"), nullptr);

    struct Case {
        std::string text, error;
    };
    // Columns count from 1, so in {"a": 1,} the brace after the comma is column 9; an empty text
    // reports column 0.
    const Case refused[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{\"a\": 1,}", "trailing comma at line 1 column 9"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\": \"b\"\n\"c\": true}", "expected `,` or `}` at line 2 column 1"},
        {"{\"a\": tru}", "expected ident at line 1 column 10"},
        {"{1: 2}", "key must be a string at line 1 column 2"},
        {"{\"a\": 1} x", "trailing characters at line 1 column 10"},
        {"\xff", "not UTF-8"},
        {std::string(json_tree_max_depth + 1, '[') + std::string(json_tree_max_depth + 1, ']'),
         "nested deeper than 64 levels at line 1 column 65"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_FALSE(parse_json_tree(c.text, root, error));
        EXPECT_EQ(error, c.error);
    }
    // Exactly the greatest depth is still read; the refused row above has one level more.
    EXPECT_TRUE(parse_json_tree(std::string(json_tree_max_depth, '[') + std::string(json_tree_max_depth, ']'), root, error))
        << error;
    EXPECT_TRUE(parse_json_tree("1e999999", root, error)) << "a number only checked, never converted";
}

}  // namespace
