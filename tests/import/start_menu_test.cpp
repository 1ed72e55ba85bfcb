// Start-menu and Desktop shortcuts: which become tools, how they are
// started, which are passed over and why, and the stores' Internet shortcuts.
#include "import/start_menu.h"

#include "platform/platform.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Widens byte by byte, one UTF-16 unit for each, so the text has to be plain ASCII: the two bytes
// UTF-8 uses for an umlaut would become two wrong units. The paths and arguments the tests below
// put into links go through here.
std::u16string u16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// A fixed table in place of the process's environment, so results don't depend on the machine. An
// unknown name returns false and leaves `value` as it was. X holds a reference to itself: an
// expander that kept working on the text it had just put in would never finish with it.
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
    // An unknown variable keeps its percent signs and its name, and the rest of the path stays as
    // written.
    EXPECT_EQ(expand_environment("%Unset%\\a.exe", test_lookup), "%Unset%\\a.exe");
    // The first percent sign pairs with the one before ProgramFiles and gives the name " of ",
    // which the table doesn't have. That failed pair must not use up the second sign, because it
    // opens the real reference.
    EXPECT_EQ(expand_environment("100% of %ProgramFiles%", test_lookup), "100% of C:\\Program Files");
    EXPECT_EQ(expand_environment("%X%%X%", test_lookup), "%X%%X%") << "values are not expanded again";
    // A percent sign with no partner is ordinary text.
    EXPECT_EQ(expand_environment("50%", test_lookup), "50%");
}

TEST(StartMenu, WhatIsNoProgram)
{
    // An empty reason means the shortcut is kept. "Uninstall App" points at an ordinary program,
    // so only its name gives it away; in the "Remove" rows only the target's file name does.
    // run.CMD shows that the case of the extension doesn't matter, and an empty target is no
    // reason to pass a shortcut over.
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
    // `start` takes its first quoted argument as a window title. The empty pair of quotes fills
    // that place; without it the quoted path would become the title and nothing would be started.
    EXPECT_EQ(shortcut_command("C:\\Users\\a b\\Start Menu\\App.lnk"), "start \"\" \"C:\\Users\\a b\\Start Menu\\App.lnk\"");
}

// Two menus made of real shortcut files pointing into the test's folder.
TEST(StartMenu, ToolsFromTheMenus)
{
    TempTree t;
    // One byte is enough for the targets: they only have to exist under the right name, since
    // nothing here runs them.
    const std::string app = t.write("Programs/App/app.exe", "x");
    const std::string other = t.write("Programs/Other/other.exe", "x");
    const std::string readme = t.write("Programs/App/readme.txt", "x");
    auto link_to = [](const std::string& target, const std::string& args) {
        LinkParts s;
        s.local_base_unicode = u16(target);
        s.arguments = u16(args);
        return build_link(s);
    };
    // This link has no target to check, so the expected tool for Office below has the shortcut
    // file itself as its validate_path.
    LinkParts advertised;
    advertised.darwin = true;
    const std::string user = t.mkdir("user"), all = t.mkdir("all");
    const std::string app_lnk = t.write("user/App/App.lnk", link_to(app, "--fast"));
    // It has the same target as App.lnk but is counted as an uninstaller, by its name.
    t.write("user/App/Uninstall App.lnk", link_to(app, "/uninstall"));
    t.write("user/App/Readme.lnk", link_to(readme, ""));
    t.write("user/Gone.lnk", link_to(t.path("Programs/none.exe"), ""));
    // Left out with no reason counted. Were it taken, a tool named Autostart would appear and
    // Other.lnk below would be the duplicate, as both start the same program.
    t.write("user/Startup/Autostart.lnk", link_to(other, ""));
    // The header takes 76 bytes (0x4C), so 90 bytes end 14 bytes into the block that holds the
    // target.
    t.write("user/Broken.lnk", link_to(other, "").substr(0, 90));
    t.write("user/Portal 2.url", "[InternetShortcut]\nURL=steam://rungameid/620\n");
    t.write("user/notes.txt", "not a shortcut");
    const std::string office = t.write("user/Office.lnk", build_link(advertised));
    t.write("all/App copy.lnk", link_to(app, "--fast"));  // the same program: the user's wins
    const std::string other_lnk = t.write("all/Other.lnk", link_to(other, ""));
    // The same program with other arguments is a tool of its own: a duplicate needs both target
    // and arguments to agree.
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
    // The user's menu comes before the common one, which is why App wins over "App copy". The
    // third menu does not exist and gives the one "folder missing".
    find_start_menu_programs({user, all, t.path("no such menu")}, {}, t.path("launch"), found);
    // Keyed by name, so the order of finding plays no part in the comparison, and two tools of one
    // name would show as one.
    std::map<std::string, std::pair<std::string, std::string>> tools;  // name -> (validate_path, cmd)
    for (const ToolEntry& tool : found.tools)
        tools[tool.name] = {tool.validate_path, tool.cmd};
    // The path to check is the target, but the command starts the shortcut, which carries the
    // arguments.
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
    // Reasons are counted without their bracketed part: "not a program (document, help or web
    // page)" appears as "not a program". Gone.lnk is gone everywhere; Windows.lnk adds the second
    // only on Windows.
    EXPECT_EQ(reason_counts(found), (std::map<std::string, int>{{"uninstaller", 1},
                                                    {"not a program", 1},
                                                    {"target is gone", windows_kept ? 1 : 2},
                                                    {"shortcut unreadable", 1},
                                                    {"same program as another shortcut", 1},
                                                    {"folder missing", 1}}));
}

// Desktops: their own shortcuts, copies of the menu's, Internet shortcuts of
// each store; their folders are not entered.
TEST(StartMenu, DesktopsAndInternetShortcuts)
{
    TempTree t;
    const std::string app = t.write("Programs/app.exe", "x"), tool = t.write("Programs/tool.exe", "x");
    auto link_to = [](const std::string& target) {
        LinkParts s;
        s.local_base_unicode = u16(target);
        return build_link(s);
    };
    // Lines end in CR LF here and in a bare LF in the test above; both must be read.
    auto url = [](const std::string& address) { return "[InternetShortcut]\r\nURL=" + address + "\r\n"; };
    const std::string menu = t.mkdir("menu"), user = t.mkdir("Desktop"), pub = t.mkdir("Public Desktop");
    const std::string launch = t.path("launch");
    t.write("menu/App.lnk", link_to(app));
    const std::string game = t.write("Games/game.exe", "x");
    t.write("menu/Game.lnk", link_to(game));  // a store's game, found before
    // Unescaped, the app part is fn:4fe7:Fortnite. Its last piece names the game, so the short
    // address on the public desktop means the same one.
    t.write("menu/Fortnite.url", url("com.epicgames.launcher://apps/fn%3A4fe7%3AFortnite?action=launch&silent=true"));
    t.write("Desktop/App.lnk", link_to(app));  // the menu's copy
    const std::string tool_lnk = t.write("Desktop/Tool.lnk", link_to(tool));
    // This id is too large for 32 bits, unlike 620 below, so the game is expected with a launch
    // file and no appid.
    t.write("Desktop/Emulator.url", url("steam://rungameid/13917287302093619200"));
    t.write("Desktop/Portal 2.url", url("steam://rungameid/620"));
    // It shares its target with Tool.lnk, so entering the folder would show as a second "same
    // program" in the counts.
    t.write("Desktop/Projects/Inner.lnk", link_to(tool));
    t.write("Desktop/notes.txt", "x");
    t.write("Public Desktop/Fortnite.url", url("com.epicgames.launcher://apps/Fortnite?action=launch"));
    t.write("Public Desktop/Division.url", url("uplay://launch/635/0"));
    t.write("Public Desktop/Help.url", url("https://example.org/help"));

    Found found;
    // Has to be entered before the search: Game.lnk is then recognised by its target's key and
    // doesn't become a tool.
    found.game_keys.insert(program_game_key(game));
    find_start_menu_programs({menu}, {user, pub, t.path("no Desktop")}, launch, found);
    std::vector<std::string> tools;
    for (const ToolEntry& e : found.tools)
        tools.push_back(e.name + " " + e.cmd);
    // Menus are searched before desktops, so App is started through the menu's shortcut and the
    // desktop's copy is the duplicate.
    EXPECT_EQ(tools, (std::vector<std::string>{"App " + shortcut_command(t.path("menu/App.lnk")),
                                               "Tool " + shortcut_command(tool_lnk)}));
    std::vector<std::string> games;
    // An entry without an appid must have a path, as it is read here without a check.
    for (const GameEntry& g : found.games)
        games.push_back(g.name + " " + (g.steam_appid ? "steam " + *g.steam_appid : *g.path));
    // The expected files come from the same function the search is compared with, so what is
    // tested is the store, id, name and address that go into them.
    const LaunchFile fortnite = launch_file_of(
        launch, "epic", "Fortnite", "Fortnite",
        opening("com.epicgames.launcher://apps/fn%3A4fe7%3AFortnite?action=launch&silent=true"));
    const LaunchFile emulator = launch_file_of(launch, "steam", "13917287302093619200", "Emulator",
                                               opening("steam://rungameid/13917287302093619200"));
    const LaunchFile division = launch_file_of(launch, "uplay", "635", "Division", opening("uplay://launch/635/0"));
    // Games are not merged at this stage: Fortnite is listed for both of its shortcuts, and both
    // entries lead to one launch file.
    EXPECT_EQ(games, (std::vector<std::string>{
                         "Fortnite " + fortnite.path,
                         "Emulator " + emulator.path,
                         "Portal 2 steam 620",
                         "Division " + division.path,
                         "Fortnite " + fortnite.path,
                     }));
    EXPECT_EQ(found.launch_files, (std::vector<LaunchFile>{fortnite, emulator, division}))
        << "the first address of a game is its launch file's";
    // In order: the desktop's App.lnk, Game.lnk, the web address in Help.url, and the desktop that
    // does not exist. notes.txt is in no count.
    EXPECT_EQ(reason_counts(found), (std::map<std::string, int>{{"same program as another shortcut", 1},
                                                                 {"a store's game, found as a game", 1},
                                                                 {"not a program", 1},
                                                                 {"folder missing", 1}}));
}

}  // namespace
