// Heroic's installed lists (legendary's and GOG's) read with the JSON tree (json_tree.h),
// and the games found in Heroic folders made here, each with its launch file.
#include "import/heroic.h"
#include "import/launch_file.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Checks the way from Heroic's two list formats to found games, launch files and stale launch
// files. The text helpers make single list entries, which go straight to the parsers or into
// installed.json files under a TempTree that find_heroic_games walks, folder by folder. What it
// finds, skips and judges stale is collected in one Found, compared in exact order. The last test
// covers how the environment decides which folders system_heroic_dirs gives. Titles and folders
// enter the JSON text unescaped, so callers must escape them first, with quote_escaped for real
// paths.
std::string legendary_entry(const std::string& app, const std::string& title, const std::string& dir, bool dlc)
{
    return "\"" + app + "\": {\"app_name\": \"" + app + "\", \"title\": \"" + title + "\", \"install_path\": \"" + dir +
           "\", \"executable\": \"Game.exe\", \"platform\": \"Windows\", \"is_dlc\": " + (dlc ? "true" : "false") +
           ", \"install_size\": 123456789012, \"version\": \"1.0\"}";
}

// Unlike legendary's, this entry has no key and no title, and its size is text, so a name for the
// game has to come from elsewhere.
std::string gog_entry(const std::string& id, const std::string& dir, bool dlc)
{
    return "{\"platform\": \"linux\", \"executable\": \"\", \"install_path\": \"" + dir +
           "\", \"install_size\": \"1.2 GiB\", \"is_dlc\": " + (dlc ? "true" : "false") + ", \"version\": \"2\", \"appName\": \"" +
           id + "\", \"language\": \"en-US\"}";
}

TEST(HeroicLists, LegendaryAndGog)
{
    std::vector<HeroicGame> games;
    std::string error;
    // Four members give three games: "Odd" has no install_path and is dropped, while "Keyed" has a
    // folder but no app_name and stays. The title's escapes are doubled for C++ and JSON, so the
    // list holds Fish \"Game\" and the parser must give Fish "Game".
    ASSERT_TRUE(parse_legendary_installed("{" + legendary_entry("Fish", "Fish \\\"Game\\\"", "C:\\\\Games\\\\Fish", false) +
                                              ", " + legendary_entry("FishDLC", "Fish DLC", "/g/fish", true) +
                                              ", \"Odd\": {\"title\": \"No folder\"}, \"Keyed\": {\"install_path\": \"/k\"}}",
                                          games, error))
        << error;
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].id, "Fish");
    EXPECT_EQ(games[0].title, "Fish \"Game\"");
    EXPECT_EQ(games[0].install_path, "C:\\Games\\Fish");
    EXPECT_EQ(games[0].runner, "legendary");
    EXPECT_FALSE(games[0].dlc);
    EXPECT_TRUE(games[1].dlc);
    EXPECT_EQ(games[2].id, "Keyed") << "without app_name, the key names the game";

    // Emptied so that the count below is of the GOG list alone.
    games.clear();
    // Of the four elements, the object without a folder and the bare number 5 are passed over
    // without failing the whole list.
    ASSERT_TRUE(parse_heroic_gog_installed("{\"installed\": [" + gog_entry("1207658924", "/g/a", false) + ", " +
                                               gog_entry("1207658925", "/g/b", true) + ", {\"appName\": \"1\"}, 5]}",
                                           games, error))
        << error;
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].id, "1207658924");
    EXPECT_EQ(games[0].runner, "gog");
    EXPECT_TRUE(games[0].title.empty());
    EXPECT_TRUE(games[1].dlc);

    // In turn: an array at the top, "installed" as an object where an array is needed, text cut
    // off, and no "installed" at all. An empty object is thus an error and not a list of no games.
    for (const char* bad : {"[]", "{\"installed\": {}}", "{\"installed\": [", "{}"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_heroic_gog_installed(bad, games, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(parse_legendary_installed("[1]", games, error));
    EXPECT_EQ(error, "not a JSON object");
}

TEST(HeroicGames, FoundInBothListsOfEachFolder)
{
    TempTree t;
    // Gone is only a path and is never created, so its entry in the list points to a missing
    // folder.
    const std::string fish = t.mkdir("games/Fish"), gone = t.path("games/Gone"), gog = t.mkdir("games/GOG Game");
    const std::string plain = t.mkdir("games/PlainFolder");
    t.write("games/GOG Game/goggame-1207658924.info", "{\"gameId\": \"1207658924\", \"name\": \"The GOG Game\"}");
    // With the info file unreadable, the game is still found and takes the name of its folder,
    // PlainFolder.
    t.write("games/PlainFolder/goggame-7.info", "{broken");
    // Only the first of these four is kept; the others are skipped as DLC, for a missing folder
    // and for the quote in the id, a character that would otherwise end up in a file name and an
    // address.
    t.write("heroic/legendaryConfig/legendary/installed.json",
            "{" + legendary_entry("Fish", "Fish", quote_escaped(fish), false) + "," +
                legendary_entry("FishDLC", "Fish DLC", quote_escaped(fish), true) + "," +
                legendary_entry("Gone", "Gone", quote_escaped(gone), false) + "," +
                legendary_entry("bad'id", "Bad id", quote_escaped(fish), false) + "}");
    t.write("heroic/gog_store/installed.json", "{\"installed\": [" + gog_entry("1207658924", quote_escaped(gog), false) + "," +
                                                   gog_entry("7", quote_escaped(plain), false) + "]}");
    // A second Heroic (the Flatpak's) with one game again and a broken list.
    t.write("flatpak/legendaryConfig/legendary/installed.json",
            "{" + legendary_entry("Fish", "Fish", quote_escaped(fish), false) + "}");
    t.write("flatpak/gog_store/installed.json", "{\"installed\": [");
    const std::string launch = t.path("config/zyl_run_launch");

    Found found;
    // The third folder does not exist. It adds no skip, as the reasons counted below are all
    // accounted for by the first two.
    find_heroic_games({t.path("heroic"), t.path("flatpak"), t.path("no-heroic")}, launch, found);
    std::vector<std::string> names, paths;
    for (const GameEntry& g : found.games) {
        names.push_back(g.name);
        paths.push_back(g.path.value_or(""));
        EXPECT_FALSE(g.steam_appid);
    }
    // The system's separator, cut out of a real path: with /tmp/x/a/b and /tmp/x/a, the one
    // character after the shorter length is "/".
    const std::string sep = t.path("a/b").substr(t.path("a").size(), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"Fish", "The GOG Game", "PlainFolder"}));
    EXPECT_EQ(paths, (std::vector<std::string>{launch + sep + "heroic-legendary-Fish.desktop",
                                               launch + sep + "heroic-gog-1207658924.desktop",
                                               launch + sep + "heroic-gog-7.desktop"}));
    ASSERT_EQ(found.launch_files.size(), 3u);
    EXPECT_EQ(found.launch_files[0].path, paths[0]);
    // The address is quoted because "&" is a reserved character in the Exec line of a desktop
    // entry.
    EXPECT_NE(found.launch_files[0].bytes.find("Exec=xdg-open \"heroic://launch?appName=Fish&runner=legendary\"\n"),
              std::string::npos)
        << found.launch_files[0].bytes;
    EXPECT_NE(found.launch_files[1].bytes.find("heroic://launch?appName=1207658924&runner=gog"), std::string::npos);
    // The keys leave out the runner, while the launch file names above contain it.
    EXPECT_EQ(found.game_keys, (std::set<std::string>{"heroic:Fish", "heroic:1207658924", "heroic:7"}));
    // The repeated game is Fish from the second folder, and the unreadable list is that folder's
    // GOG one. Its failure does not stop the legendary list beside it from being read.
    const std::map<std::string, int> expected{{"DLC", 1},
                                              {"game folder missing", 1},
                                              {"store id with unexpected characters", 1},
                                              {"same game found twice", 1},
                                              {"store list unreadable", 1}};
    EXPECT_EQ(reason_counts(found), expected);
}

// Launch files of games Heroic no longer has are stale, but only for a
// runner whose every list was read.
TEST(HeroicGames, LaunchFilesOfGamesGone)
{
    TempTree t;
    const std::string fish = t.mkdir("games/Fish");
    // Moved is still listed, but its folder is never made, so being in the list is not enough to
    // keep its launch file.
    t.write("heroic/legendaryConfig/legendary/installed.json",
            "{" + legendary_entry("Fish", "Fish", quote_escaped(fish), false) + "," +
                legendary_entry("Moved", "Moved", quote_escaped(t.path("games/Moved")), false) + "}");
    t.write("heroic/gog_store/installed.json", "{\"installed\": [");  // broken: GOG's files are left alone
    const std::string launch = t.mkdir("config/zyl_run_launch");
    // Fish is current, Gone is in no list and Moved has lost its folder. The GOG file could belong
    // to a game in the broken list, and the last two are not Heroic's, so these three must not be
    // reported.
    for (const char* name : {"heroic-legendary-Fish.desktop", "heroic-legendary-Gone.desktop",
                             "heroic-legendary-Moved.desktop", "heroic-gog-7.desktop", "lutris-1.desktop", "notes.txt"})
        t.write(std::string("config/zyl_run_launch/") + name, "x");
    Found found;
    find_heroic_games({t.path("heroic")}, launch, found);
    EXPECT_EQ(found.stale_launch_files, (std::vector<std::string>{launch + "/heroic-legendary-Gone.desktop",
                                                                  launch + "/heroic-legendary-Moved.desktop"}))
        << "a game whose folder is gone is no longer available";
    EXPECT_FALSE(found.stores_read_whole.count("heroic")) << "GOG's list was not read";
    // A fresh Found, so the stale files of the first run cannot leak into this check.
    Found none;
    find_heroic_games({}, launch, none);
    EXPECT_TRUE(none.stale_launch_files.empty()) << "no Heroic read: its files are not judged";
}

TEST(HeroicGames, TheSystemsFolders)
{
    TempTree t;
    const std::string native = t.mkdir("home/.config/heroic");
    const std::string flatpak = t.mkdir("home/.var/app/com.heroicgameslauncher.hgl/config/heroic");
    const std::string moved = t.mkdir("xdg/heroic");
    const std::string home = t.path("home"), xdg = t.path("xdg");
    {
        // The inner block ends this setting before the next one is made, so the old values are
        // back by then.
        ScopedEnv env({{"HOME", home.c_str()}, {"XDG_CONFIG_HOME", nullptr}});
        EXPECT_EQ(system_heroic_dirs(), (std::vector<std::string>{native, flatpak}));
    }
    ScopedEnv env({{"HOME", home.c_str()}, {"XDG_CONFIG_HOME", xdg.c_str()}});
    // XDG_CONFIG_HOME replaces HOME/.config: the native folder still exists but is no longer
    // given. The Flatpak's folder goes by HOME in both cases.
    EXPECT_EQ(system_heroic_dirs(), (std::vector<std::string>{moved, flatpak}));
    // The Flatpak's folder a link to the native one (a set-up some use): read once.
    std::filesystem::remove_all(flatpak);
    // Creating a link fails where something already exists, hence the removal before it. Both
    // names now lead to one folder, and the first one is kept.
    std::filesystem::create_directory_symlink(moved, flatpak);
    EXPECT_EQ(system_heroic_dirs(), (std::vector<std::string>{moved}));
}

}  // namespace
