// Reading the stores' JSON with the configuration's reader: values of the
// type wanted are taken, others skipped whatever their depth, and errors
// carry the reader's message and position.
#include "import/json_walk.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads JSON through a walk that hands over each key or element and fills this record, without
// building a tree. The callbacks take a value of the wanted type, pass over others and leave the
// field as it was; false from the read means broken text. One table checks the records, the other
// the messages.
struct Record {
    std::string name;
    bool flag = false;
    std::vector<std::string> list;
};

bool read(std::string_view text, Record& r, std::string& error)
{
    return json_walk_document(
        text,
        [&](JsonWalk& w) {
            // Called once for each key in the order of the text, so a key given twice overwrites:
            // "first" and then "second" leaves "second".
            return w.object([&](const std::string& key) {
                if (key == "name") return w.string(r.name);
                if (key == "flag") return w.boolean(r.flag);
                if (key == "list")
                    return w.array([&] {
                        std::string s;
                        // A value of another type still returns true with s unchanged; false is an
                        // error and has to be passed up to stop the walk.
                        if (!w.string(s))
                            return false;
                        // An empty string in the text is dropped as well.
                        if (!s.empty())  // a value of another type leaves it empty
                            r.list.push_back(s);
                        return true;
                    });
                // The value of an unknown key must still be consumed, or the walk would not stand
                // at the next comma.
                return w.skip();
            });
        },
        error);
}

TEST(JsonWalk, WrongTypesAreSkippedAtAnyDepth)
{
    // Ten thousand levels, to show that skipping has no depth limit such as the tree's.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    const struct {
        std::string text;
        const char* name;
        bool flag;
        std::vector<std::string> list;
    } cases[] = {
        {R"({"name": "a\"b\u00e9", "flag": true, "list": ["x", "y"]})", "a\"b\xc3\xa9", true, {"x", "y"}},
        {R"({"name": 5, "flag": "yes", "list": {"x": 1}})", "", false, {}},
        {R"({"other": {"name": "inner"}, "name": null, "list": [1, "z", [2]]})", "", false, {"z"}},
        {"{\"skipped\": " + deep + ", \"name\": \"after\"}", "after", false, {}},
        {R"({"name": "first", "name": "second"})", "second", false, {}},
        {"[]", "", false, {}},
    };
    for (const auto& c : cases) {
        // A new record for each row, since skipped values leave the defaults that the row expects.
        Record r;
        std::string error;
        ASSERT_TRUE(read(c.text, r, error)) << c.text.substr(0, 80) << ": " << error;
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.flag, c.flag);
        EXPECT_EQ(r.list, c.list);
    }
}

TEST(JsonWalk, ErrorsSayWhatAndWhere)
{
    // The column is that of the character that did not fit: in {"list": ["a",]} the bracket after
    // the comma is the 15th.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"list\": [\"a\",]}", "trailing comma at line 1 column 15"},
        {"{\"name\" \"a\"}", "expected `:` at line 1 column 9"},
        {"{\"name\": \"a\"\n\"flag\": true}", "expected `,` or `}` at line 2 column 1"},
        {"{\"list\": [\"a\" \"b\"]}", "expected `,` or `]` at line 1 column 15"},
        {"{\"flag\": tru}", "expected ident at line 1 column 13"},
        {"{1: 2}", "key must be a string at line 1 column 2"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"{\"name\": \"\xc3\"}", "not UTF-8"},
    };
    for (const auto& c : cases) {
        Record r;
        std::string error;
        EXPECT_FALSE(read(c.text, r, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
