// Start-menu shortcuts: which become tools, how they are started, which are
// passed over and why, and Steam's Internet shortcuts.
#include "import/start_menu.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Widens byte by byte: each char becomes one UTF-16 unit with no decoding, which is right only for
// ASCII. The temporary tree's paths pass through here into the links, so a non-ASCII temporary
// folder would give shortcuts that name other files than those written.
std::u16string u16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Two results together tell the outcomes apart: a Steam id as text, an empty id with the flag set
// for the number too large for 32 bits, and an empty id with the flag clear for a web address or a
// malformed number such as 12ab.
TEST(StartMenu, SteamInternetShortcuts)
{
    const struct {
        const char* text;
        const char* id;
        bool non_steam;
    } cases[] = {
        {"[InternetShortcut]\r\nIDList=\r\nURL=steam://rungameid/620\r\nIconIndex=0\r\n", "620", false},
        {"[InternetShortcut]\nurl=steam://rungameid/570/\n", "570", false},
        {"[InternetShortcut]\nURL=steam://rungameid/11824215366325043200\n", "", true},
        {"[InternetShortcut]\nURL=https://example.org/help\n", "", false},
        {"[InternetShortcut]\nURL=steam://rungameid/12ab\n", "", false},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so the true left by the third row cannot pass for a result of the
        // rows after it.
        bool non_steam = false;
        EXPECT_EQ(steam_id_of_internet_shortcut(c.text, non_steam), c.id) << c.text;
        EXPECT_EQ(non_steam, c.non_steam) << c.text;
    }
}

// Stands in for the process environment, so the results do not depend on the machine. An unset
// name returns false and leaves value alone. X holds its own reference, which shows whether
// replaced text is scanned again.
bool test_lookup(const char* name, std::string& value)
{
    static const std::map<std::string, std::string> vars = {{"ProgramFiles", "C:\\Program Files"}, {"X", "%X%"}};
    const auto it = vars.find(name);
    if (it == vars.end())
        return false;
    value = it->second;
    return true;
}

TEST(StartMenu, EnvironmentVariablesInTargets)
{
    EXPECT_EQ(expand_environment("%ProgramFiles%\\App\\a.exe", test_lookup), "C:\\Program Files\\App\\a.exe");
    EXPECT_EQ(expand_environment("%Unset%\\a.exe", test_lookup), "%Unset%\\a.exe");
    // The first two percent signs enclose " of ", which is no variable. The second sign must still
    // be able to open a name: if the scan dropped it along with the first, %ProgramFiles% would
    // stay unexpanded.
    EXPECT_EQ(expand_environment("100% of %ProgramFiles%", test_lookup), "100% of C:\\Program Files");
    EXPECT_EQ(expand_environment("%X%%X%", test_lookup), "%X%%X%") << "values are not expanded again";
    EXPECT_EQ(expand_environment("50%", test_lookup), "50%");
}

TEST(StartMenu, WhatIsNoProgram)
{
    // An empty reason means the shortcut is kept. An uninstaller is known by the shortcut's name
    // in one row and by the target's file name in the next three; run.CMD shows that the
    // extension's case does not matter. An empty target is kept too, because an advertised
    // shortcut has none.
    const struct {
        const char* name;
        const char* target;
        const char* reason;
    } cases[] = {
        {"App", "C:\\App\\app.exe", ""},
        {"Script", "C:\\App\\run.CMD", ""},
        {"Uninstall App", "C:\\App\\app.exe", "uninstaller"},
        {"Remove", "C:\\App\\unins000.exe", "uninstaller"},
        {"Remove", "C:\\App\\uninst.exe", "uninstaller"},
        {"Remove", "C:\\App\\Uninstall.exe", "uninstaller"},
        {"Readme", "C:\\App\\readme.txt", "not a program (document, help or web page)"},
        {"Help", "C:\\App\\help.chm", "not a program (document, help or web page)"},
        {"Folder", "C:\\App", "not a program (document, help or web page)"},
        {"Advertised", "", ""},
    };
    for (const auto& c : cases) {
        ShellLink link;
        link.target = c.target;
        EXPECT_EQ(shortcut_skip_reason(c.name, link), c.reason) << c.name << " -> " << c.target;
    }
    // The command interpreter's start takes a first quoted argument as the window title. Without
    // the empty pair of quotes the quoted path would become the title and the shortcut would not
    // be opened.
    EXPECT_EQ(shortcut_command("C:\\Users\\a b\\Start Menu\\App.lnk"), "start \"\" \"C:\\Users\\a b\\Start Menu\\App.lnk\"");
}

// Two menus made of real shortcut files pointing into the test's folder.
TEST(StartMenu, ToolsFromTheMenus)
{
    TempTree t;
    const std::string app = t.write("Programs/App/app.exe", "x");
    const std::string other = t.write("Programs/Other/other.exe", "x");
    const std::string readme = t.write("Programs/App/readme.txt", "x");
    auto link_to = [](const std::string& target, const std::string& args) {
        LinkParts s;
        s.local_base_unicode = u16(target);
        s.arguments = u16(args);
        return build_link(s);
    };
    LinkParts advertised;
    advertised.darwin = true;
    const std::string user = t.mkdir("user"), all = t.mkdir("all");
    const std::string app_lnk = t.write("user/App/App.lnk", link_to(app, "--fast"));
    t.write("user/App/Uninstall App.lnk", link_to(app, "/uninstall"));
    t.write("user/App/Readme.lnk", link_to(readme, ""));
    t.write("user/Gone.lnk", link_to(t.path("Programs/none.exe"), ""));
    // Startup is passed over without a trace: the reasons counted below have no entry for it. Were
    // this link read, it would also take the place of Other.lnk, which has the same target and
    // arguments.
    t.write("user/Startup/Autostart.lnk", link_to(other, ""));
    // The header takes 76 bytes, so a cut at 90 leaves it whole and ends 14 bytes into the
    // LinkInfo that follows.
    t.write("user/Broken.lnk", link_to(other, "").substr(0, 90));
    t.write("user/Portal 2.url", "[InternetShortcut]\nURL=steam://rungameid/620\n");
    t.write("user/notes.txt", "not a shortcut");
    const std::string office = t.write("user/Office.lnk", build_link(advertised));
    t.write("all/App copy.lnk", link_to(app, "--fast"));  // the same program: the user's wins
    const std::string other_lnk = t.write("all/Other.lnk", link_to(other, ""));
    // Same target as App.lnk but other arguments, so it is a tool of its own. Duplicates are
    // judged by target and arguments together, not by target alone.
    const std::string app_slow = t.write("all/App slow.lnk", link_to(app, "--slow"));
    // A Windows path: looked at on Windows (there it is gone), kept as
    // written where it cannot be looked at.
    const std::string windows_lnk = t.write("all/Windows.lnk", link_to("C:\\No\\Such\\tool.exe", ""));
#ifdef _WIN32
    const bool windows_kept = false;
#else
    const bool windows_kept = true;
#endif

    Found found;
    // The order of the folders decides which duplicate stays: user comes before all, so App.lnk is
    // kept and "App copy" is skipped. The last folder does not exist and accounts for "folder
    // missing".
    find_start_menu_programs({user, all, t.path("no such menu")}, found);
    std::map<std::string, std::pair<std::string, std::string>> tools;  // name -> (validate_path, cmd)
    for (const ToolEntry& tool : found.tools)
        tools[tool.name] = {tool.validate_path, tool.cmd};
    std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"App", {app, shortcut_command(app_lnk)}},
        {"Office", {office, shortcut_command(office)}},
        {"Other", {other, shortcut_command(other_lnk)}},
        {"App slow", {app, shortcut_command(app_slow)}},
    };
    if (windows_kept)
        expected["Windows"] = {"C:\\No\\Such\\tool.exe", shortcut_command(windows_lnk)};
    EXPECT_EQ(tools, expected);
    ASSERT_EQ(found.games.size(), 1u);
    EXPECT_EQ(found.games[0].name, "Portal 2");
    EXPECT_EQ(found.games[0].steam_appid, "620");
    // Reasons are counted without their details: "not a program (document, help or web page)"
    // appears here as "not a program". On Windows the gone targets are two, Gone.lnk and
    // Windows.lnk.
    EXPECT_EQ(reason_counts(found), (std::map<std::string, int>{{"uninstaller", 1},
                                                    {"not a program", 1},
                                                    {"target is gone", windows_kept ? 1 : 2},
                                                    {"shortcut unreadable", 1},
                                                    {"same program as another shortcut", 1},
                                                    {"folder missing", 1}}));
}

}  // namespace
