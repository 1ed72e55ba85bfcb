// Steam's text KeyValues: what real files hold, and what broken or hostile
// ones do to the reader.
#include "import/keyvalues.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyValues, ReadsPairsBlocksEscapesAndComments)
{
    const KvResult r = parse_keyvalues(
        "// written by Steam\n"
        "\"AppState\"\n{\n"
        "\t\"appID\"\t\t\"620\"\n"
        "\t\"name\"\t\t\"Portal \\\"2\\\"\"\n"
        "\t\"path\"\t\t\"D:\\\\Games\\\\P2\"\n"
        "\tbare\tvalue // a comment after a bare pair\n"
        "\t\"flag\"\t\"1\" [$WIN32]\n"
        "\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\"english\"\n\t}\n"
        "}\n");
    ASSERT_TRUE(r.ok) << r.error;
    const KvNode* app = kv_find(r.nodes, "appstate");
    ASSERT_TRUE(app && app->is_block);
    const std::vector<KvNode>& f = app->children;
    ASSERT_TRUE(kv_value(f, "APPID"));
    EXPECT_EQ(*kv_value(f, "appid"), "620");
    EXPECT_EQ(*kv_value(f, "name"), "Portal \"2\"");
    EXPECT_EQ(*kv_value(f, "path"), "D:\\Games\\P2");
    EXPECT_EQ(*kv_value(f, "bare"), "value");
    EXPECT_EQ(*kv_value(f, "flag"), "1");
    EXPECT_EQ(kv_value(f, "UserConfig"), nullptr) << "a block is no value";
    ASSERT_TRUE(kv_find(f, "userconfig"));
    EXPECT_EQ(*kv_value(kv_find(f, "userconfig")->children, "Language"), "english");
    EXPECT_EQ(kv_find(f, "missing"), nullptr);
}

TEST(KeyValues, RefusesBrokenText)
{
    const char* cases[] = {
        "\"a\" { \"b\" \"c\"",          // a block never closed
        "\"a\" { } }",                  // a brace too many
        "\"a\" \"b",                    // a string never closed
        "\"a\"",                        // a key without a value
        "{ \"a\" \"b\" }",              // a block without a key
        "\"a\" { \"b\" }",              // a key without a value inside a block
        "\"a\" \"b\" [$WIN32",          // a condition never closed
    };
    for (const char* text : cases) {
        const KvResult r = parse_keyvalues(text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_FALSE(r.error.empty()) << text;
    }
}

TEST(KeyValues, NestingIsBounded)
{
    auto nested = [](size_t depth) {
        std::string s;
        for (size_t i = 0; i < depth; ++i)
            s += "\"k\" { ";
        s += "\"x\" \"y\" ";
        for (size_t i = 0; i < depth; ++i)
            s += "} ";
        return s;
    };
    EXPECT_TRUE(parse_keyvalues(nested(kv_max_depth)).ok);
    EXPECT_FALSE(parse_keyvalues(nested(kv_max_depth + 1)).ok);
    // Far deeper than any stack would take by recursion.
    const KvResult deep = parse_keyvalues(nested(200000));
    EXPECT_FALSE(deep.ok);
    EXPECT_NE(deep.error.find("nested"), std::string::npos) << deep.error;
}

}  // namespace
