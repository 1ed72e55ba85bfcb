// The entry lists against real files in a temporary directory.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "list_manager/list_manager.h"

namespace fs = std::filesystem;

namespace {

// An entry given only a name has an empty path and is therefore unavailable, which does not matter
// to the tests that look at names alone.
ToolEntry tool(std::string name, std::string validate_path = {}, std::string cmd = {})
{
    return ToolEntry{std::move(name), std::move(validate_path), std::move(cmd)};
}

// An absent value and an empty text are different inputs: an empty steam id makes a game
// available, while an absent one leaves the decision to the path.
GameEntry game(std::string name, std::optional<std::string> steam_appid = std::nullopt,
               std::optional<std::string> path = std::nullopt)
{
    return GameEntry{std::move(name), std::move(steam_appid), std::move(path)};
}

WorkspaceEntry workspace(std::string name, std::vector<std::string> cmds = {})
{
    return WorkspaceEntry{std::move(name), std::move(cmds)};
}

// The three overloads keep row order and duplicates, so comparing their results also checks the
// order of the list.
std::vector<std::string> names(const std::vector<ToolItem>& items)
{
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.entry.name);
    return out;
}

std::vector<std::string> names(const std::vector<GameItem>& items)
{
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.entry.name);
    return out;
}

std::vector<std::string> names(const std::vector<WorkspaceItem>& items)
{
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.entry.name);
    return out;
}

// "T:name" / "G:name" / "W:name" per row, so kind and order are checked together.
std::vector<std::string> tagged(const std::vector<ListItem>& items)
{
    std::vector<std::string> out;
    for (const auto& i : items) {
        // Only the member that matches the kind is read; the tag then shows a row filed under the
        // wrong kind even when its name is right.
        switch (i.kind) {
        case ListItem::Kind::Tool: out.push_back("T:" + i.tool.entry.name); break;
        case ListItem::Kind::Game: out.push_back("G:" + i.game.entry.name); break;
        case ListItem::Kind::Workspace: out.push_back("W:" + i.workspace.entry.name); break;
        }
    }
    return out;
}

// Going through char8_t makes the path read the bytes as UTF-8. A plain char string would be read
// in the active code page on Windows and spoil names such as "Ärger 😀.exe".
fs::path from_utf8(const std::string& text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string to_utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A fresh directory per test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        static std::atomic<int> counter{0};
        // The clock value separates runs of the program, the counter the directories made within
        // one run, even when two are made in the same tick.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = fs::temp_directory_path() /
                ("zyl_list_manager_" + std::to_string(stamp) + "_" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        // The overload with an error code is used because a destructor must not throw; a directory
        // that cannot be removed is left behind.
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // UTF-8 path text of a name inside the directory.
    std::string at(const std::string& name) const
    {
        return to_utf8(path_ / from_utf8(name));
    }
    std::string file(const std::string& name) const
    {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete and no longer open when its path is returned.
        std::ofstream(path_ / from_utf8(name)) << "x";
        return at(name);
    }
    std::string dir(const std::string& name) const
    {
        fs::create_directories(path_ / from_utf8(name));
        return at(name);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// --- filtering ---

struct FilterCase {
    // One expected list serves all three kinds, since each is filled with the same names.
    std::string search;
    std::vector<std::string> kept;
};

TEST(EntryLists, SearchKeepsLowerCasedSubstringMatchesInConfigurationOrder)
{
    // Not sorted, with a duplicate name, so order and duplicates show.
    const std::vector<std::string> all = {"Notes", "Code Editor", "barcode", "ÄRGER",
                                          "ΟΔΟΣ ΤΕΣΤ", "ΟΔΟΣΤΡΩΜΑ", "İSTANBUL", "Code Editor"};
    // The blank in a search counts like any other character: "e e" matches across the two words of
    // "Code Editor", while "notes " finds nothing because it is not trimmed. A search typed in
    // lower case stays as it is, so "οδοσ" keeps its inner sigma and misses "οδος".
    const FilterCase cases[] = {
        {"", all},
        {"code", {"Code Editor", "barcode", "Code Editor"}},
        {"CODE", {"Code Editor", "barcode", "Code Editor"}},
        {"e e", {"Code Editor", "Code Editor"}},
        {"är", {"ÄRGER"}},
        {"ÄR", {"ÄRGER"}},
        {"zzz", {}},
        {"notes ", {}},
        // Both sides are lowered as whole texts: a word-final sigma in the
        // search only meets a word-final sigma in the name.
        {"ΟΔΟΣ", {"ΟΔΟΣ ΤΕΣΤ"}},
        {"οδοσ", {"ΟΔΟΣΤΡΩΜΑ"}},
        {"τεσ", {"ΟΔΟΣ ΤΕΣΤ"}},
        // U+0130 becomes "i" + U+0307, so "ist" is not contiguous any more.
        {"ist", {}},
        {"İST", {"İSTANBUL"}},
        {"stan", {"İSTANBUL"}},
    };

    Config config;
    for (const auto& name : all) {
        config.run_items.tools.push_back(tool(name));
        // The steam id is the same for each game and occurs in none of the searches, so it cannot
        // influence which rows are kept.
        config.run_items.games.push_back(game(name, "1"));
        config.run_items.workspaces.push_back(workspace(name));
    }
    for (const FilterCase& c : cases) {
        SCOPED_TRACE("search \"" + c.search + "\"");
        EXPECT_EQ(names(tool_items(config, c.search)), c.kept);
        EXPECT_EQ(names(game_items(config, c.search)), c.kept);
        EXPECT_EQ(names(workspace_items(config, c.search)), c.kept);
        std::vector<std::string> expected_all;
        // The combined list repeats the kept names once per kind: "code" keeps three names and so
        // expects nine rows, the three tools first, then the games, then the workspaces.
        for (const char* tag : {"T:", "G:", "W:"})
            for (const auto& name : c.kept)
                expected_all.push_back(tag + name);
        EXPECT_EQ(tagged(all_items(config, c.search)), expected_all);
    }
}

TEST(EntryLists, AllListIsToolsThenGamesThenWorkspaces)
{
    Config config;
    // Configured out of kind order in the names, to show grouping is by kind.
    config.run_items.workspaces = {workspace("W1")};
    config.run_items.games = {game("G1", "10")};
    config.run_items.tools = {tool("T1"), tool("T2")};

    EXPECT_EQ(tagged(all_items(config, "")),
              (std::vector<std::string>{"T:T1", "T:T2", "G:G1", "W:W1"}));
    // The search filters within each group without disturbing the group order: "1" drops T2 and
    // keeps one row of each kind.
    EXPECT_EQ(tagged(all_items(config, "1")), (std::vector<std::string>{"T:T1", "G:G1", "W:W1"}));
    EXPECT_TRUE(all_items(config, "3").empty());
    EXPECT_TRUE(all_items(Config{}, "").empty());
}

// --- availability ---

TEST(EntryLists, ToolAvailabilityAsksTheFileSystemWithThePathAsConfigured)
{
    TempDir tmp;
    const std::string file = tmp.file("tool.exe");
    const std::string dir = tmp.dir("Work folder");
    // The name really contains "%space%". It is found only if the path reaches the file system
    // unchanged.
    const std::string placeholder = tmp.file("a%space%b.exe");
    // The counterpart to the file above: it exists with a real blank, so the path "c%space%d.exe"
    // would be found if the placeholder were replaced. The case expects it not to be.
    tmp.file("c d.exe");
    const std::string unicode = tmp.file("Ärger 😀.exe");

    struct Case {
        const char* what;
        std::string path;
        bool available;
    };
    const Case cases[] = {
        {"existing file", file, true},
        {"existing directory", dir, true},
        {"non-ascii file name", unicode, true},
        {"empty path", "", false},
        {"missing file", tmp.at("nothing.exe"), false},
        {"missing directory on the way", tmp.at("no such dir/tool.exe"), false},
        {"a file used as a directory", file + "/inner", false},
        {"placeholder kept literally, file has it", placeholder, true},
        {"placeholder kept literally, file has a blank", tmp.at("c%space%d.exe"), false},
#ifndef _WIN32
        // Windows itself drops trailing blanks from a path; elsewhere they count.
        {"trailing blank not trimmed", file + " ", false},
#endif
    };

    Config config;
    // The description doubles as name and command, so each row can be told apart. The empty search
    // keeps them all in order, which lets row i be compared with case i.
    for (const Case& c : cases)
        config.run_items.tools.push_back(tool(c.what, c.path, std::string("run ") + c.what));

    const auto items = tool_items(config, "");
    // A wrong size stops the test here, before the loop indexes both lists by the same number.
    ASSERT_EQ(items.size(), std::size(cases));
    const auto all = all_items(config, "");
    // Only tools are configured, so the rows of the combined list line up with the cases as well.
    ASSERT_EQ(all.size(), std::size(cases));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The plain check and both lists must agree, so a list that changes the path before asking
        // shows up as a difference.
        EXPECT_EQ(path_exists(cases[i].path), cases[i].available);
        EXPECT_EQ(items[i].is_available, cases[i].available);
        EXPECT_EQ(all[i].tool.is_available, cases[i].available);
        // The row carries its own copy of every field.
        EXPECT_EQ(items[i].entry.validate_path, cases[i].path);
        EXPECT_EQ(items[i].entry.cmd, std::string("run ") + cases[i].what);
    }
}

TEST(EntryLists, LinksAreFollowedToTheirTarget)
{
    TempDir tmp;
    const std::string target = tmp.file("target.exe");
    const std::string link = tmp.at("link.exe");
    const std::string dangling = tmp.at("dangling.exe");
    std::error_code ec;
    fs::create_symlink(tmp.path() / "target.exe", link, ec);
    // Tried only after the first link succeeded, so that an earlier error is not overwritten and
    // the skip message names the real cause.
    if (!ec)
        fs::create_symlink(tmp.path() / "gone.exe", dangling, ec);
    // Creating links can need a special right on Windows. The skip also leaves the test, so
    // nothing below runs with links that are not there.
    if (ec)
        GTEST_SKIP() << "cannot create symbolic links here: " << ec.message();

    Config config;
    // The dangling link exists as a directory entry while its target was never made. It would
    // count as available if the link itself were examined instead of its target.
    config.run_items.tools = {tool("link", link), tool("dangling", dangling)};
    config.run_items.games = {game("link", std::nullopt, link), game("dangling", std::nullopt, dangling)};
    const auto tools = tool_items(config, "");
    const auto games = game_items(config, "");
    ASSERT_EQ(tools.size(), 2u);
    ASSERT_EQ(games.size(), 2u);
    EXPECT_TRUE(tools[0].is_available);
    EXPECT_FALSE(tools[1].is_available);
    EXPECT_TRUE(games[0].is_available);
    EXPECT_FALSE(games[1].is_available);
}

TEST(EntryLists, GameAvailabilityPrefersSteamIdOverPath)
{
    TempDir tmp;
    const std::string file = tmp.file("game.exe");
    const std::string dir = tmp.dir("Game folder");
    const std::string missing = tmp.at("missing.exe");

    struct Case {
        const char* what;
        std::optional<std::string> steam_appid;
        std::optional<std::string> path;
        bool available;
    };
    // A steam id that is present decides alone, even when empty or when the path beside it is
    // missing. The path counts only without an id, and a game with neither is unavailable.
    const Case cases[] = {
        {"empty steam id", "", std::nullopt, true},
        {"steam id, missing path not looked at", "123450", missing, true},
        {"neither id nor path", std::nullopt, std::nullopt, false},
        {"path to a file", std::nullopt, file, true},
        {"path to a directory", std::nullopt, dir, true},
        {"missing path", std::nullopt, missing, false},
        {"empty path", std::nullopt, "", false},
    };

    Config config;
    for (const Case& c : cases)
        config.run_items.games.push_back(game(c.what, c.steam_appid, c.path));

    const auto items = game_items(config, "");
    ASSERT_EQ(items.size(), std::size(cases));
    const auto all = all_items(config, "");
    ASSERT_EQ(all.size(), std::size(cases));
    // As with the tools, row i belongs to case i, because the empty search drops nothing and no
    // other kind is configured.
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(items[i].is_available, cases[i].available);
        EXPECT_EQ(all[i].game.is_available, cases[i].available);
        // Comparing the optionals keeps absent and empty apart, so a row that turned a missing id
        // into "" would fail here.
        EXPECT_EQ(items[i].entry.steam_appid, cases[i].steam_appid);
        EXPECT_EQ(items[i].entry.path, cases[i].path);
    }
}

TEST(EntryLists, WorkspacesAreAlwaysAvailable)
{
    Config config;
    // One workspace has no commands, and the commands of the other name nothing that was created,
    // so neither can affect availability.
    config.run_items.workspaces = {workspace("Empty"), workspace("Morning", {"a", "b"})};
    const auto items = workspace_items(config, "");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].is_available);
    EXPECT_TRUE(items[0].entry.cmds.empty());
    EXPECT_TRUE(items[1].is_available);
    EXPECT_EQ(items[1].entry.cmds, (std::vector<std::string>{"a", "b"}));
}

TEST(EntryLists, EveryCallLooksAgain)
{
    TempDir tmp;
    const std::string path = tmp.at("appears.exe");
    Config config;
    config.run_items.tools = {tool("Tool", path)};
    config.run_items.games = {game("Game", std::nullopt, path)};

    // Builds the lists anew on each call and gives four flags: the tool and the game from their
    // own lists, then the same two from the combined list, where the tool is row 0 and the game
    // row 1.
    auto flags = [&] {
        const auto all = all_items(config, "");
        return std::vector<bool>{tool_items(config, "")[0].is_available,
                                 game_items(config, "")[0].is_available,
                                 all[0].tool.is_available, all[1].game.is_available};
    };
    const std::vector<bool> none(4, false), every(4, true);

    // The configuration stays the same throughout while the path goes from missing to file, to
    // missing, to directory. A result remembered from an earlier call would fail one of the later
    // steps.
    EXPECT_EQ(flags(), none);
    tmp.file("appears.exe");
    EXPECT_EQ(flags(), every);
    // Removing the file also frees the name for the directory made below.
    fs::remove(path);
    EXPECT_EQ(flags(), none);
    tmp.dir("appears.exe");
    EXPECT_EQ(flags(), every);
}

}  // namespace
