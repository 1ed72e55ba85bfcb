// Lutris's pga.db, made here with SQLite itself as Lutris lays it out: the
// installed games found, the rest passed over, and a database that a writer
// holds locked reported at once instead of waited for.
#include "import/lutris.h"

#include "fixtures.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

namespace {

void exec(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
}

// Lutris's tables, the columns that matter and a few beside them.
std::string make_pga(const TempTree& t, const std::string& relative, bool categories)
{
    const std::string path = t.write(relative, "");
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    exec(db, "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, slug TEXT, installer_slug TEXT, runner TEXT, "
             "platform TEXT, directory TEXT, installed INTEGER, installed_at INTEGER, configpath TEXT)");
    exec(db, "INSERT INTO games (id, name, slug, runner, directory, installed, configpath) VALUES "
             "(1, 'Quake', 'quake', 'linux', '/games/quake', 1, 'quake-1'),"
             "(2, 'Uninstalled', 'un', 'wine', '', 0, 'un-2'),"
             "(3, 'Hidden One', 'hid', 'linux', '/games/h', 1, 'hid-3'),"
             "(12, 'Doom ''93', 'doom', 'dosbox', '/games/doom', 1, 'doom-12'),"
             "(13, '', 'noname', 'linux', '', 1, 'x')");
    if (categories) {
        exec(db, "CREATE TABLE categories (id INTEGER PRIMARY KEY, name TEXT)");
        exec(db, "CREATE TABLE games_categories (game_id INTEGER, category_id INTEGER)");
        exec(db, "INSERT INTO categories VALUES (1, 'favorite'), (2, '.hidden')");
        exec(db, "INSERT INTO games_categories VALUES (1, 1), (3, 2)");
    }
    sqlite3_close(db);
    return path;
}

std::vector<std::string> names(const Found& found)
{
    std::vector<std::string> out;
    for (const GameEntry& g : found.games)
        out.push_back(g.name);
    return out;
}

TEST(LutrisGames, InstalledAndShownOnly)
{
    TempTree t;
    make_pga(t, "lutris/pga.db", true);
    make_pga(t, "old-lutris/pga.db", false);  // before categories: none hidden; the same ids again
    t.write("broken/pga.db", "not a database at all, just text of some length to be sure it is read");
    t.mkdir("empty");
    const std::string launch = t.path("cfg/zyl_run_launch");
    Found found;
    find_lutris_games({t.path("lutris"), t.path("old-lutris"), t.path("broken"), t.path("empty")}, launch, found);
    // The older database knows no categories, so its game 3 is shown.
    EXPECT_EQ(names(found), (std::vector<std::string>{"Quake", "Doom '93", "Hidden One"}));
    ASSERT_EQ(found.launch_files.size(), 3u);
    EXPECT_EQ(found.games[1].path, launch + "/lutris-12.desktop");
    EXPECT_NE(found.launch_files[1].bytes.find("\nExec=lutris lutris:rungameid/12\n"), std::string::npos);
    EXPECT_EQ(found.game_keys, (std::set<std::string>{"lutris:1", "lutris:12", "lutris:3"}));
    const std::map<std::string, int> expected{{"hidden in Lutris", 1},
                                              {"not installed", 2},
                                              {"no name", 2},
                                              {"same game found twice", 2},
                                              {"Lutris database unreadable", 1},
                                              {"no Lutris database", 1}};
    EXPECT_EQ(reason_counts(found), expected);
}

TEST(LutrisGames, ALockedDatabaseIsNotWaitedFor)
{
    TempTree t;
    const std::string db_path = make_pga(t, "lutris/pga.db", true);
    // A writer in the middle of a change: an exclusive lock, as Lutris holds
    // while it saves.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(db_path.c_str(), &writer), SQLITE_OK);
    exec(writer, "BEGIN EXCLUSIVE");
    exec(writer, "UPDATE games SET name = 'Quake II' WHERE id = 1");
    std::vector<LutrisGame> games;
    std::string error;
    EXPECT_FALSE(read_lutris_games(db_path, games, error));
    EXPECT_EQ(error, "database locked by Lutris just now");
    Found found;
    find_lutris_games({t.path("lutris")}, t.path("launch"), found);
    EXPECT_TRUE(found.games.empty());
    EXPECT_EQ(reason_counts(found), (std::map<std::string, int>{{"Lutris database unreadable", 1}}));
    exec(writer, "COMMIT");
    sqlite3_close(writer);
    // Once the writer is done the database reads as it is now.
    ASSERT_TRUE(read_lutris_games(db_path, games, error)) << error;
    ASSERT_FALSE(games.empty());
    EXPECT_EQ(games[0].name, "Quake II");
}

// Files of games no longer installed are stale once every database was read;
// a hidden game is still installed, so its file stays.
TEST(LutrisGames, LaunchFilesOfGamesGone)
{
    TempTree t;
    make_pga(t, "lutris/pga.db", true);
    const std::string launch = t.mkdir("cfg/zyl_run_launch");
    for (const char* id : {"1", "2", "3", "99"})
        t.write(std::string("cfg/zyl_run_launch/lutris-") + id + ".desktop", "x");
    Found found;
    find_lutris_games({t.path("lutris")}, launch, found);
    EXPECT_EQ(found.stale_launch_files,
              (std::vector<std::string>{launch + "/lutris-2.desktop", launch + "/lutris-99.desktop"}));
    Found partly;
    find_lutris_games({t.path("lutris"), t.path("nowhere")}, launch, partly);
    EXPECT_TRUE(partly.stale_launch_files.empty()) << "a database not read may hold the others";
    EXPECT_EQ(found.stores_read_whole, std::set<std::string>{"lutris"});
    EXPECT_TRUE(partly.stores_read_whole.empty());
}

TEST(LutrisGames, TheSystemsFolders)
{
    TempTree t;
    make_pga(t, "home/.local/share/lutris/pga.db", false);
    make_pga(t, "home/.var/app/net.lutris.Lutris/data/lutris/pga.db", false);
    const std::string home = t.path("home"), data = t.path("data");
    {
        ScopedEnv env({{"HOME", home.c_str()}, {"XDG_DATA_HOME", nullptr}});
        EXPECT_EQ(system_lutris_dirs(), (std::vector<std::string>{t.path("home/.local/share/lutris"),
                                                                  t.path("home/.var/app/net.lutris.Lutris/data/lutris")}));
    }
    ScopedEnv env({{"HOME", home.c_str()}, {"XDG_DATA_HOME", data.c_str()}});
    EXPECT_EQ(system_lutris_dirs(), (std::vector<std::string>{t.path("home/.var/app/net.lutris.Lutris/data/lutris")}));
}

}  // namespace
