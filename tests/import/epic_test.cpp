// Epic's manifests and list of installs, and the games found in a Manifests
// folder made here.
#include "import/epic.h"

#include "platform/platform.h"

#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

// A JSON string's text, for paths written into the fixtures.
std::string js(const std::string& s)
{
    // Escapes just the backslash and the quote, which is enough for paths: C:\A becomes "C:\\A",
    // quotes included. Control characters would pass through raw.
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The name goes unescaped into four fields, so "Sugar" gives "Sugar Game", "Sugar", "nsSugar" and
// "itemSugar"; only the location passes through js(). Since AppCategories follows extra, each
// member in extra must end with a comma and a newline.
std::string manifest(const std::string& app, const std::string& location, const std::string& extra = "")
{
    return "{\n\t\"FormatVersion\": 0,\n\t\"bIsIncompleteInstall\": false,\n\t\"LaunchCommand\": \"\",\n"
           "\t\"LaunchExecutable\": \"Bin/game.exe\",\n\t\"ManifestLocation\": \"C:/ProgramData/Epic\",\n"
           "\t\"bIsApplication\": true,\n\t\"AppVersionString\": \"1.0\",\n\t\"InstallLocation\": " +
           js(location) + ",\n\t\"DisplayName\": \"" + app + " Game\",\n\t\"AppName\": \"" + app +
           "\",\n\t\"CatalogNamespace\": \"ns" + app + "\",\n\t\"CatalogItemId\": \"item" + app +
           "\",\n\t\"ExpectingDLCInstalled\": {},\n\t\"InstallSize\": 123,\n" + extra +
           "\t\"AppCategories\": [\"public\", \"games\", \"applications\"]\n}\n";
}

TEST(EpicManifest, FieldsAndBrokenFiles)
{
    EpicManifest m;
    std::string error;
    // The three bytes in front are a UTF-8 byte-order mark, which the reader has to pass over.
    ASSERT_TRUE(parse_epic_manifest("\xEF\xBB\xBF" + manifest("Sugar", "C:\\Games\\Sugar"), m, error)) << error;
    EXPECT_EQ(m.app_name, "Sugar");
    EXPECT_EQ(m.display_name, "Sugar Game");
    EXPECT_EQ(m.install_location, "C:\\Games\\Sugar");
    EXPECT_EQ(m.launch_executable, "Bin/game.exe");
    EXPECT_EQ(m.categories, (std::vector<std::string>{"public", "games", "applications"}));
    EXPECT_FALSE(m.incomplete);
    // Namespace, item and app name are joined by colons, and the colons themselves are written as
    // %3A.
    EXPECT_EQ(epic_launch_url(m), "com.epicgames.launcher://apps/nsSugar%3AitemSugar%3ASugar?action=launch&silent=true");

    const struct {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"empty", "", "EOF while parsing a value at line 1 column 0"},
        {"cut short", manifest("A", "C:\\A").substr(0, 60), "EOF while parsing a string at line 4"},
        {"a trailing comma", "{\"AppName\": \"A\",}", "trailing comma at line 1 column 17"},
        {"no object", "[1, 2]", "not a JSON object"},
        {"no AppName", "{\"InstallLocation\": \"C:\\\\A\"}", "no AppName"},
        {"no InstallLocation", "{\"AppName\": \"A\", \"InstallLocation\": 5}", "no InstallLocation"},
        {"not UTF-8", "{\"AppName\": \"\xff\"}", "not UTF-8"},
        {"two values", "{} {}", "trailing characters at line 1 column 4"},
    };
    // Each case gets a fresh manifest and error text, so nothing left by an earlier case can
    // satisfy a later one.
    for (const auto& c : cases) {
        EpicManifest broken;
        std::string why;
        EXPECT_FALSE(parse_epic_manifest(c.text, broken, why)) << c.what;
        EXPECT_TRUE(why.starts_with(c.error)) << c.what << ": " << why;
    }
}

TEST(EpicManifest, WhatIsNoGame)
{
    // An empty reason means the manifest is a game. A main game equal to the manifest's own name
    // is no DLC, and addons/launchable lets an add-on through that "addons" alone would rule out.
    const struct {
        const char* main_game;
        std::vector<std::string> categories;
        bool incomplete;
        const char* reason;
    } cases[] = {
        {"", {"games", "applications"}, false, ""},
        {"Sugar", {"games"}, false, ""},
        {"Other", {"games"}, false, "DLC"},
        {"", {"addons"}, false, "DLC"},
        {"", {"addons", "addons/launchable"}, false, ""},
        {"", {"plugins", "plugins/engine"}, false, "engine or plugin"},
        {"", {"engines"}, false, "engine or plugin"},
        {"", {"games"}, true, "not fully installed"},
    };
    for (const auto& c : cases) {
        EpicManifest m;
        // Fixed for all rows, which is what makes the row with main game "Sugar" point at itself
        // and the row with "Other" point elsewhere.
        m.app_name = "Sugar";
        m.main_game_app_name = c.main_game;
        m.categories = c.categories;
        m.incomplete = c.incomplete;
        EXPECT_EQ(epic_skip_reason(m), c.reason) << c.main_game << " " << c.categories[0];
    }
    // With neither namespace nor item ID the address holds the app name alone, with no separators,
    // and the space becomes %20.
    EpicManifest bare;
    bare.app_name = "a b";
    EXPECT_EQ(epic_launch_url(bare), "com.epicgames.launcher://apps/a%20b?action=launch&silent=true");
}

// Takes pairs of app name and install location. The name is written as both ArtifactId and
// AppName, unescaped, and the comma goes before each item but the first, so an empty list is still
// valid JSON.
std::string installed_list(const std::vector<std::pair<std::string, std::string>>& installs)
{
    std::string out = "{\n\t\"InstallationList\": [";
    for (size_t i = 0; i < installs.size(); ++i)
        out += std::string(i ? "," : "") + "\n\t\t{ \"InstallLocation\": " + js(installs[i].second) +
               ", \"NamespaceId\": \"\", \"ItemId\": \"\", \"ArtifactId\": \"" + installs[i].first +
               "\", \"AppVersion\": \"1\", \"AppName\": \"" + installs[i].first + "\" }";
    return out + "\n\t]\n}\n";
}

// A launcher's data as Windows lays it out, under the test's folder.
TEST(EpicGames, FoundInTheManifestsFolder)
{
    // The same folder is searched with and without the launcher's list; only the Forgotten game
    // may come out differently.
    for (bool with_list : {true, false}) {
        SCOPED_TRACE(with_list ? "checked against LauncherInstalled.dat" : "no LauncherInstalled.dat");
        TempTree t;
        const std::string manifests = t.mkdir("ProgramData/Epic/EpicGamesLauncher/Data/Manifests");
        // Creates the folder as well as naming it, so a manifest made with this passes the check
        // that the game folder exists.
        auto game_dir = [&](const std::string& app) { return t.mkdir("Games/" + app); };
        auto item = [&](const std::string& file, const std::string& text) {
            t.write("ProgramData/Epic/EpicGamesLauncher/Data/Manifests/" + file, text);
        };
        item("0A.item", manifest("Sugar", game_dir("Sugar")));
        item("0B.item", manifest("Sugar", game_dir("Sugar")));  // a second manifest of one game
        // This DLC is also absent from the list of installs, yet it is counted as DLC in both
        // runs, so that reason takes precedence.
        item("1.item", manifest("SugarDLC", game_dir("Sugar"), "\t\"MainGameAppName\": \"Sugar\",\n"));
        // manifest() has already written this key as false, so the text holds it twice, and the
        // later true has to win for the game to be skipped.
        item("2.item", manifest("Half", game_dir("Half"), "\t\"bIsIncompleteInstall\": true,\n"));
        item("3.item", manifest("Loading", game_dir("Loading")));
        // The manifest of this game says the install is complete. The file under .egstore/bps is
        // what marks it as unfinished, giving the second "not fully installed".
        t.write("Games/Loading/.egstore/bps/x.bps", "x");
        // Uses path() rather than game_dir(), so the folder is named but never created.
        item("4.item", manifest("Moved", t.path("Games/Moved")));
        item("5.item", manifest("Forgotten", game_dir("Forgotten")));
        item("6.item", "{\"AppName\": ");
        item("7.item", "");
        // A valid manifest under another extension: it must give neither a game nor a reason.
        item("notes.txt", manifest("Text", game_dir("Text")));
        std::vector<std::pair<std::string, std::string>> installs;
        // The locations in the list end with a slash that the manifests do not have, and Sugar
        // must still pass as installed.
        for (const char* app : {"Sugar", "Half", "Loading", "Moved"})
            installs.emplace_back(app, t.path(std::string("Games/") + app) + "/");
        // The search is given only the Manifests folder, so it has to find this list by its place
        // relative to that folder, in a neighbour of EpicGamesLauncher.
        if (with_list)
            t.write("ProgramData/Epic/UnrealEngineLauncher/LauncherInstalled.dat", installed_list(installs));

        Found found;
        const std::string launch = t.path("launch");
        // The second folder does not exist, which accounts for the one "folder unreadable".
        find_epic_games({manifests, t.path("no such folder")}, launch, found);
        std::vector<std::string> games;
        for (const GameEntry& g : found.games)
            games.push_back(g.name + " " + g.path.value_or("(none)"));
        const LaunchFile sugar_file =
            launch_file_of(launch, "epic", "Sugar", "Sugar Game",
                           opening("com.epicgames.launcher://apps/nsSugar%3AitemSugar%3ASugar?action=launch&silent=true"));
        const std::string sugar = "Sugar Game " + sugar_file.path;
        // Both manifests of Sugar give an entry: repeats are not merged at this stage, and the two
        // share one launch file path.
        std::vector<std::string> expected{sugar, sugar};
        if (!with_list)
            expected.push_back("Forgotten Game " + launch_file_of(launch, "epic", "Forgotten", "", opening("x")).path);
        EXPECT_EQ(games, expected);
        // Guards the access to the first element on the next line.
        ASSERT_FALSE(found.launch_files.empty());
        EXPECT_EQ(found.launch_files[0], sugar_file);
        std::map<std::string, int> reasons{{"DLC", 1},
                                           {"not fully installed", 2},
                                           {"game folder missing", 1},
                                           {"manifest unreadable", 2},
                                           {"folder unreadable", 1}};
        if (with_list)
            reasons["not in the launcher's list of installs"] = 1;
        EXPECT_EQ(reason_counts(found), reasons);
    }
}

// An unreadable list must not hide games: Sugar is kept as if there were no list, and the failure
// is counted once.
TEST(EpicGames, ABrokenListOfInstallsIsCountedAndNotUsed)
{
    TempTree t;
    const std::string manifests = t.mkdir("Epic/EpicGamesLauncher/Data/Manifests");
    t.write("Epic/EpicGamesLauncher/Data/Manifests/a.item", manifest("Sugar", t.mkdir("Sugar")));
    t.write("Epic/UnrealEngineLauncher/LauncherInstalled.dat", "{\"InstallationList\": [ {\"AppName\": ");
    Found found;
    find_epic_games({manifests}, t.path("launch"), found);
    EXPECT_EQ(found.games.size(), 1u);
    EXPECT_EQ(reason_counts(found), (std::map<std::string, int>{{"list of installs unreadable", 1}}));
}

}  // namespace
