// GOG: the .info files, the batch file that starts a game in its folder, and
// the games found from registry records made here, in folders made here.
#include "import/gog.h"

#include "platform/platform.h"

#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

// Checks which program a GOG game is started with, and which records are passed over and for what
// reason. The JSON text made here goes to parse_gog_info alone first, then into .info files beside
// dummy programs, which find_gog_games reads together with hand-filled registry records. Its
// results gather in one Found: games, launch files, keys and skips. The expected launch files come
// from launch_file_of, so the comparisons follow the form of the system the test runs on.
std::string info(const std::string& id, const std::string& root, const std::string& tasks)
{
    return "{\n  \"clientId\": \"5\",\n  \"gameId\": \"" + id + "\",\n  \"rootGameId\": \"" + root +
           "\",\n  \"name\": \"Info " + id + "\",\n  \"language\": \"English\",\n  \"playTasks\": [" + tasks +
           "],\n  \"version\": 1\n}\n";
}

const char primary_task[] =
    "{\"category\": \"game\", \"isPrimary\": true, \"languages\": [\"en-US\"], \"name\": \"Play\", "
    "\"path\": \"bin/game.exe\", \"workingDir\": \"bin\", \"arguments\": \"-skipintro\", \"type\": \"FileTask\"}";
const char other_task[] = "{\"isPrimary\": false, \"path\": \"config.exe\", \"type\": \"FileTask\"}";

TEST(GogInfo, PlayTasks)
{
    GogInfo i;
    std::string error;
    // The primary task comes second, so a parser that took the first task for the primary one
    // would be caught.
    ASSERT_TRUE(parse_gog_info(info("1207", "1207", std::string(other_task) + ", " + primary_task), i, error)) << error;
    EXPECT_EQ(i.game_id, "1207");
    EXPECT_EQ(i.name, "Info 1207");
    ASSERT_EQ(i.play_tasks.size(), 2u);
    EXPECT_FALSE(i.play_tasks[0].primary);
    EXPECT_TRUE(i.play_tasks[1].primary);
    EXPECT_EQ(i.play_tasks[1].path, "bin/game.exe");
    EXPECT_EQ(i.play_tasks[1].working_dir, "bin");
    EXPECT_EQ(i.play_tasks[1].arguments, "-skipintro");
    EXPECT_EQ(i.play_tasks[1].type, "FileTask");
    GogInfo broken;
    EXPECT_FALSE(parse_gog_info("{\"playTasks\": [{]}", broken, error));
    EXPECT_FALSE(error.empty());
}

TEST(GogGames, FromTheRegistryAndTheirInfoFiles)
{
    TempTree t;
    const std::string launch = t.path("launch");
    // Each folder gets both programs, bin/game.exe for the info file's task and old.exe for the
    // registry, so the launch file tells which of the two was followed. An empty info_text writes
    // no info file.
    auto game = [&](const std::string& id, const std::string& name, const std::string& info_text) {
        const std::string dir = t.mkdir("GOG Games/" + name);
        t.write("GOG Games/" + name + "/bin/game.exe", "x");
        t.write("GOG Games/" + name + "/old.exe", "x");
        if (!info_text.empty())
            t.write("GOG Games/" + name + "/goggame-" + id + ".info", info_text);
        GogRegistryGame g;
        g.id = id;
        g.name = name;
        g.path = dir;
        g.exe = platform_join(dir, "old.exe");
        g.working_dir = dir;
        return g;
    };
    std::vector<GogRegistryGame> games = {
        game("1", "Tasked", info("1", "1", std::string(other_task) + "," + primary_task)),
        game("2", "Plain", ""),
        game("3", "Expansion", info("3", "1", primary_task)),
        game("4", "No primary", info("4", "4", other_task)),
        game("5", "Broken info", "{\"gameId\": "),
        game("6", "Needs base", ""),
    };
    // Game 6 has no info file, so depends_on alone makes it count as DLC.
    games[5].depends_on = "1";
    // Filled in by hand, since game() would create the very folder that has to be missing.
    GogRegistryGame gone;
    gone.id = "7";
    gone.name = "Gone";
    gone.path = t.path("GOG Games/Gone");
    games.push_back(gone);
    GogRegistryGame no_exe = game("8", "No program", "");
    no_exe.exe = platform_join(no_exe.path, "missing.exe");
    games.push_back(no_exe);

    Found found;
    find_gog_games(games, launch, found);
    std::vector<std::string> names;
    for (const GameEntry& g : found.games)
        names.push_back(g.name + " " + g.path.value_or(""));
    const std::string tasked = t.path("GOG Games/Tasked"), plain = t.path("GOG Games/Plain");
    const LaunchFile tasked_file = launch_file_of(launch, "gog", "1", "Tasked",
                                                  running(platform_join(tasked, platform_join("bin", "game.exe")),
                                                          "-skipintro", platform_join(tasked, "bin")));
    const LaunchFile plain_file =
        launch_file_of(launch, "gog", "2", "Plain", running(platform_join(plain, "old.exe"), "", plain));
    // For game 5 only the path is compared, so the empty name and the command "x" given here do
    // not matter.
    EXPECT_EQ(names, (std::vector<std::string>{"Tasked " + tasked_file.path, "Plain " + plain_file.path,
                                               "Broken info " + launch_file_of(launch, "gog", "5", "", opening("x")).path}));
    ASSERT_EQ(found.launch_files.size(), 3u);
    EXPECT_EQ(found.launch_files[0], tasked_file) << "the primary task, relative to the game's folder";
    EXPECT_EQ(found.launch_files[1], plain_file) << "without an .info, the registry's program";
    EXPECT_EQ(found.game_keys.size(), 3u) << "each game's program";
    // The three DLC are game 3 (its root is game 1), game 4 (no primary task) and game 6
    // (depends_on). Game 5 is counted as unreadable and still found, so eight records give three
    // games and six skips.
    EXPECT_EQ(reason_counts(found), (std::map<std::string, int>{{"DLC", 3},
                                                                 {"game file unreadable", 1},
                                                                 {"game folder missing", 1},
                                                                 {"game program missing", 1}}));
}

}  // namespace
