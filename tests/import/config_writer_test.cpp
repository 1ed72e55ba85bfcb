// Adding entries to a configuration's text: the user's bytes stay, the new
// entries follow the file's own layout, and the result loads to exactly the
// old entries plus the new ones.
#include "import/config_writer.h"

#include <gtest/gtest.h>

namespace {

// The first tool carries non-ASCII letters, quotes and backslashes, so its text must be escaped on
// writing and come back unchanged on loading. The game has a Steam id but no path, so one of its
// optional fields stays unset.
ConfigAdditions sample_additions()
{
    ConfigAdditions a;
    a.tools.push_back({"Grüße \"quoted\"", "C:\\Apps\\g.exe", "start \"\" \"C:\\Menu\\G.lnk\""});
    a.tools.push_back({"Two", "/usr/bin/two", "two --x"});
    GameEntry g;
    g.name = "Portal 2";
    g.steam_appid = "620";
    a.games.push_back(g);
    return a;
}

// One "settings" member without a trailing comma. Two tests of its text lean on its exact form:
// the key with its colon and blank is 12 characters long and gets cut off for the array form, and
// "/old/steam" is found and erased as 10 characters.
const char* const settings_part =
    "\"settings\": {\"visuals\": {\"colors\": {\"background\": [1, 2, 3], \"text\": [1, 2, 3], "
    "\"selected\": [1, 2, 3], \"available\": [1, 2, 3], \"missing\": [1, 2, 3]}, \"sizes\": "
    "{\"window_width\": 1, \"window_height\": 1, \"heading_font_size\": 1, \"item_font_size\": 1, "
    "\"spacing\": 1, \"padding\": 1}}, \"paths\": {\"steam\": \"/old/steam\"}}";

// The lists are inserted as they stand, so a caller's text has to bring its own indentation:
// entries at six blanks and the closing bracket at four, to fit keys that stand at four.
std::string lf_file(const std::string& tools, const std::string& games)
{
    return "{\n  \"run_items\": {\n    \"tools\": " + tools + ",\n    \"games\": " + games + "\n  },\n  " +
           settings_part + "\n}\n";
}

std::string to_crlf_tabs(std::string s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n') {
            out += "\r\n";
            size_t k = i + 1;
            // Blanks are swapped in pairs, and just those directly after a line end, so blanks
            // inside a line or a string stay. Testing k + 1 against the size keeps s[k + 1] within
            // the text.
            while (k + 1 < s.size() && s[k] == ' ' && s[k + 1] == ' ') {
                out += '\t';
                k += 2;
            }
            // The loop's own ++i then lands on the first character not yet handled. For "\n    x"
            // the line end is at 0, k moves 1, 3, 5, i becomes 4, and the next round copies the x
            // at 5.
            i = k - 1;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Every byte of the original is still there, in order, and only whole new
// text lies between them.
bool keeps_original(const std::string& original, const std::string& out)
{
    // k counts the bytes matched so far. Taking the earliest match each time finds the original as
    // a subsequence whenever there is one: for "ac" within "abc", k goes 1, 1, 2 and equals the
    // size.
    size_t k = 0;
    for (char c : out)
        if (k < original.size() && c == original[k])
            ++k;
    return k == original.size();
}

TEST(ConfigWriter, AddsInTheFilesOwnLayout)
{
    const std::string tool_block = "[\n      {\n        \"name\": \"Old\",\n        \"validate_path\": \"/x\",\n"
                                   "        \"cmd\": \"old\"\n      }\n    ]";
    const std::string game_line = "[\n      { \"name\": \"Old game\", \"path\": \"/g\" }\n    ]";
    struct Case {
        const char* what;
        std::string text;
    };
    // The old lists hold one entry or none, which shows the writer both a neighbour to imitate and
    // an empty bracket pair. The last case takes settings_part from character 12 on, so the bare
    // object can stand as an element of the outer array.
    const Case cases[] = {
        {"LF, two blanks, entries on their own lines", lf_file(tool_block, game_line)},
        {"CR LF and tabs", to_crlf_tabs(lf_file(tool_block, game_line))},
        {"empty lists", lf_file("[]", "[ ]")},
        {"records in the array form", lf_file("[\n      [\"Old\", \"/x\", \"old\"]\n    ]",
                                              "[\n      [\"Old game\", null, \"/g\"]\n    ]")},
        {"one line", "{\"run_items\": {\"tools\": [{\"name\": \"Old\", \"validate_path\": \"/x\", \"cmd\": \"old\"}], "
                     "\"games\": []}, " + std::string(settings_part) + "}"},
        {"the whole file in the array form", "[\n  [\n    [],\n    []\n  ],\n  " +
                                                 std::string(settings_part).substr(12) + "\n]\n"},
    };
    ConfigAdditions add = sample_additions();
    // Unlike the tools and games this replaces an existing value, "/old/steam", instead of adding
    // an entry.
    add.steam = "/usr/games/steam";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConfigResult before = parse_config(c.text);
        ASSERT_TRUE(before.config) << render_config_error(before.error);
        std::string out, error;
        ASSERT_TRUE(add_to_config_text(c.text, *before.config, add, out, error)) << error;
        const ConfigResult after = parse_config(out);
        ASSERT_TRUE(after.config) << render_config_error(after.error) << "\n" << out;
        const RunItems& items = after.config->run_items;
        // This has to stop the test on failure, since the lines below index from the end. With
        // empty lists the size is 2, and size() - 2 is 0, the first of the new tools.
        ASSERT_EQ(items.tools.size(), before.config->run_items.tools.size() + 2) << out;
        EXPECT_EQ(items.tools.back().cmd, "two --x");
        EXPECT_EQ(items.tools[items.tools.size() - 2].name, "Grüße \"quoted\"");
        EXPECT_EQ(items.games.back().steam_appid, "620");
        EXPECT_EQ(after.config->settings.paths.steam, "/usr/games/steam");
        // The user's bytes stay (but the Steam path's value, which was replaced).
        std::string original_without_steam = c.text;
        // The old value is cut from the expected bytes because it is gone from the output. Each
        // case contains it; if one did not, find would return npos and erase would throw.
        original_without_steam.erase(original_without_steam.find("/old/steam"), 10);
        EXPECT_TRUE(keeps_original(original_without_steam, out)) << out;
        const bool crlf = c.text.find("\r\n") != std::string::npos;
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i] == '\n') {
                // Both directions are tested at once: a CR before the LF is required in a CR LF
                // file and forbidden in an LF one. The i > 0 test guards the look back.
                EXPECT_EQ(crlf, i > 0 && out[i - 1] == '\r') << "line end at " << i << " of\n" << out;
            }
        }
        if (c.text.find('\n') == std::string::npos) {
            EXPECT_EQ(out.find('\n'), std::string::npos) << out;
        }
        if (c.text.find('\t') != std::string::npos) {
            EXPECT_EQ(out.find("\n  "), std::string::npos) << "blanks in a file indented with tabs:\n" << out;
        }
    }
}

// The exact text for the common case: one entry per line, indented like the
// one before it, keys one step further in.
TEST(ConfigWriter, TextOfAddedEntries)
{
    const std::string original = lf_file("[\n      {\n        \"name\": \"Old\",\n        \"validate_path\": \"/x\",\n"
                                         "        \"cmd\": \"old\"\n      }\n    ]",
                                         "[\n      { \"name\": \"Old game\", \"path\": \"/g\" }\n    ]");
    ConfigAdditions add;
    // Plain values without characters to escape, so that the expected text below shows layout
    // alone.
    add.tools.push_back({"New", "/n", "new"});
    GameEntry g;
    g.name = "G";
    g.steam_appid = "1";
    add.games.push_back(g);
    std::string out, error;
    ASSERT_TRUE(add_to_config_text(original, *parse_config(original).config, add, out, error)) << error;
    // The fragment starts inside the old entry to pin down the comma, which goes right after the
    // old closing brace. The new tool is spread over lines because its neighbour is.
    EXPECT_NE(out.find("        \"cmd\": \"old\"\n      },\n      {\n        \"name\": \"New\",\n"
                       "        \"validate_path\": \"/n\",\n        \"cmd\": \"new\"\n      }\n    ]"),
              std::string::npos)
        << out;
    // Here the neighbour is on one line, so the new game is too, and its unset path leaves no key
    // behind.
    EXPECT_NE(out.find("\"path\": \"/g\" },\n      { \"name\": \"G\", \"steam_appid\": \"1\" }\n    ]"),
              std::string::npos)
        << out;
}

TEST(ConfigWriter, NewFileTakesTheExamplesSettings)
{
    const ConfigResult example = parse_config(builtin_example_config());
    ASSERT_TRUE(example.config) << render_config_error(example.error);
    std::string out, error;
    ASSERT_TRUE(new_config_text(builtin_example_config(), sample_additions(), out, error)) << error;
    const ConfigResult made = parse_config(out);
    ASSERT_TRUE(made.config) << render_config_error(made.error);
    EXPECT_EQ(made.config->run_items.tools.size(), 2u);
    EXPECT_EQ(made.config->run_items.games.size(), 1u);
    EXPECT_TRUE(made.config->run_items.workspaces.empty());
    // With the run items taken from the new file, the two dumps can differ only in what lies
    // outside them.
    Config expected = *example.config;
    expected.run_items = made.config->run_items;
    EXPECT_EQ(dump_config(*made.config), dump_config(expected)) << "the settings are the example's";
}

}  // namespace
