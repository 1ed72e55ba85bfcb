// What is new: the found entries weighed against the configuration and each
// other, and the Steam client's path.
#include "import/import.h"

#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

// Checks how plan_import sorts found entries into additions, skips and launch files to write,
// write again or remove. Each test fills a Config with what the user has and a Found with what the
// sources gave, then compares the plan in exact order, and in places the text describe_plan makes
// of it. Steam games are matched by app id, other games by path, and tools by program or command.
// The fold_case argument decides whether letter case counts in paths. Files on disk matter for the
// Steam client and for launch files made again.
GameEntry steam_game(const std::string& name, const std::string& id)
{
    GameEntry g;
    g.name = name;
    g.steam_appid = id;
    return g;
}

TEST(ImportPlan, WhatIsAlreadyThereIsNotAddedAgain)
{
    Config existing;
    existing.run_items.tools = {{"Editor", "C:\\Apps\\Editor.exe", "editor"}};
    existing.run_items.games = {steam_game("Mine", "620"), GameEntry{"Own", std::nullopt, std::string("D:\\own.exe")}};
    // A path that does not exist, so the client offered to plan_import below is taken up.
    existing.settings.paths.steam = "C:\\no\\such\\steam.exe";
    Found found;
    // Portal 2 is known by its id 620, although the configuration calls it "Mine". The byte 0xFF
    // cannot occur in UTF-8, so the last name is refused.
    found.games = {steam_game("Portal 2", "620"), steam_game("Dota 2", "570"), steam_game("Dota 2 shortcut", "570"),
                   steam_game("Bad \xff name", "10")};
    // The second tool has another program but the configured command "editor", and the fourth has
    // another program but the command of "New". Either match is enough to leave a tool out.
    found.tools = {
        {"Editor again", "c:\\apps\\editor.exe", "start \"\" \"C:\\Menu\\Editor.lnk\""},  // same program, other case
        {"Same command", "C:\\Other\\x.exe", "editor"},
        {"New", "C:\\Apps\\New.exe", "start \"\" \"C:\\Menu\\New.lnk\""},
        {"New twice", "C:\\Apps\\New2.exe", "start \"\" \"C:\\Menu\\New.lnk\""},
    };
    for (bool fold_case : {true, false}) {
        SCOPED_TRACE(fold_case ? "letter case ignored" : "letter case counts");
        const ImportPlan plan = plan_import(found, existing, fold_case, "C:\\Steam\\steam.exe");
        ASSERT_EQ(plan.additions.games.size(), 1u);
        EXPECT_EQ(plan.additions.games[0].steam_appid, "570");
        EXPECT_EQ(plan.additions.games[0].name, "Dota 2") << "the first found wins";
        std::vector<std::string> names;
        for (const ToolEntry& t : plan.additions.tools)
            names.push_back(t.name);
        const std::vector<std::string> expected =
            fold_case ? std::vector<std::string>{"New"} : std::vector<std::string>{"Editor again", "New"};
        EXPECT_EQ(names, expected);
        EXPECT_EQ(plan.additions.steam, "C:\\Steam\\steam.exe");
        // Looking up a reason that never came up gives 0 here, so a lost skip shows as a wrong
        // count.
        std::map<std::string, int> reasons;
        for (const SkippedItem& s : plan.skipped)
            ++reasons[s.reason];
        // Portal 2 and "Same command" count in both rounds. "Editor again" joins them only when
        // case is ignored, making three; otherwise it is added as a new tool.
        EXPECT_EQ(reasons["already in the configuration"], fold_case ? 3 : 2);
        EXPECT_EQ(reasons["name is not valid UTF-8"], 1);
        EXPECT_EQ(reasons["same game found twice"], 1);
        EXPECT_EQ(reasons["same program found twice"], 1);
    }
}

TEST(ImportPlan, GamesByPathAndTheirLaunchFiles)
{
    Config existing;
    existing.run_items.games = {GameEntry{"Quake", std::nullopt, std::string("/c/zyl_run_launch/lutris-1.desktop")}};
    Found found;
    // lutris-1 is already configured and lutris-2 comes twice, each time with its launch file, so
    // the plan has to drop files along with the games they belong to.
    for (const char* stem : {"lutris-1", "lutris-2", "heroic-gog-7", "lutris-2"}) {
        const std::string path = std::string("/c/zyl_run_launch/") + stem + ".desktop";
        found.games.push_back(GameEntry{stem, std::nullopt, path});
        found.launch_files.push_back({path, std::string("text of ") + stem});
    }
    // A game started by its id brings no launch file, which is why three games go with two files
    // below.
    found.games.push_back(steam_game("Steam game", "620"));
    const ImportPlan plan = plan_import(found, existing, false, "");
    std::vector<std::string> names, files;
    for (const GameEntry& g : plan.additions.games)
        names.push_back(g.name);
    for (const LaunchFile& f : plan.launch_files)
        files.push_back(f.bytes);
    EXPECT_EQ(names, (std::vector<std::string>{"lutris-2", "heroic-gog-7", "Steam game"}));
    EXPECT_EQ(files, (std::vector<std::string>{"text of lutris-2", "text of heroic-gog-7"}))
        << "only the added games' files, each once";
    std::map<std::string, int> reasons;
    for (const SkippedItem& s : plan.skipped)
        ++reasons[s.reason];
    EXPECT_EQ(reasons, (std::map<std::string, int>{{"already in the configuration", 1}, {"same game found twice", 1}}));
    EXPECT_NE(describe_plan(plan, false).find("  heroic-gog-7  [/c/zyl_run_launch/heroic-gog-7.desktop]\n"),
              std::string::npos);
}

// A game already in the file gets its launch file again when the file is
// missing or differs (installed again after it was removed), not otherwise.
TEST(ImportPlan, LaunchFilesMadeAgainAndRemoved)
{
    TempTree t;
    // Three states of a launch file on disk: the wanted text, another text, and, on the next line,
    // a path with no file.
    const std::string same = t.write("l/same.desktop", "right"), changed = t.write("l/changed.desktop", "old");
    const std::string missing = t.path("l/missing.desktop");
    Config existing;
    Found found;
    for (const std::string& path : {same, changed, missing}) {
        // The path doubles as the name and is the same on both sides, so each found game counts as
        // already configured.
        existing.run_items.games.push_back(GameEntry{path, std::nullopt, path});
        found.games.push_back(GameEntry{path, std::nullopt, path});
        found.launch_files.push_back({path, "right"});
    }
    found.stale_launch_files = {t.path("l/gone.desktop")};
    const ImportPlan plan = plan_import(found, existing, false, "");
    EXPECT_TRUE(plan.additions.games.empty());
    EXPECT_TRUE(plan.launch_files.empty());
    std::vector<std::string> again;
    for (const LaunchFile& f : plan.launch_files_again)
        again.push_back(f.path);
    // Only the file already holding "right" is left out. Both go in this list and not in
    // launch_files, which is for newly added games.
    EXPECT_EQ(again, (std::vector<std::string>{changed, missing}));
    // The stale list is passed on as it is; gone.desktop was never written, and it is still
    // reported.
    EXPECT_EQ(plan.stale_launch_files, found.stale_launch_files);
    const std::string report = describe_plan(plan, false);
    EXPECT_NE(report.find("Launch files made again for games already in the file (2)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("to be removed (1):\n  " + t.path("l/gone.desktop") + "\n"), std::string::npos) << report;
}

TEST(ImportPlan, SteamClientOnlyWhereTheConfiguredOneIsMissing)
{
    TempTree t;
    const std::string present = t.write("steam.exe", "x");
    Config existing;
    existing.settings.paths.steam = present;
    // The configured client exists, so the offered path is ignored.
    EXPECT_FALSE(plan_import(Found{}, existing, false, t.path("other/steam.exe")).additions.steam);
    existing.settings.paths.steam = t.path("gone/steam.exe");
    // Now the configured path leads nowhere and the offered one replaces it. The check after this
    // keeps the missing path, so an empty offer alone explains why nothing is added.
    EXPECT_EQ(plan_import(Found{}, existing, false, present).additions.steam, present);
    EXPECT_FALSE(plan_import(Found{}, existing, false, "").additions.steam) << "no client found";
}

// Games started through launch files are one game per path, whichever
// source found them, and one already in the file is not added again.
TEST(ImportPlan, GamesByPathOnceEach)
{
    Config existing;
    existing.run_items.games = {GameEntry{"Mine", std::nullopt, std::string("C:\\Cfg\\zyl_run_launch\\epic-A.cmd")}};
    Found found;
    auto by_path = [](const std::string& name, const std::string& path) {
        return GameEntry{name, std::nullopt, path};
    };
    // "A" differs from the configured path only in the case of EPIC, so fold_case decides about
    // it. The two B paths are spelled alike and count as one game in either round, under the first
    // name. No launch files are given, and the games are planned all the same.
    found.games = {by_path("A", "C:\\Cfg\\zyl_run_launch\\EPIC-A.cmd"), by_path("B", "C:\\Cfg\\zyl_run_launch\\epic-B.cmd"),
                   by_path("B from the Desktop", "C:\\Cfg\\zyl_run_launch\\epic-B.cmd"), steam_game("S", "1")};
    for (bool fold_case : {true, false}) {
        SCOPED_TRACE(fold_case ? "letter case ignored" : "letter case counts");
        const ImportPlan plan = plan_import(found, existing, fold_case, "");
        std::vector<std::string> names;
        for (const GameEntry& g : plan.additions.games)
            names.push_back(g.name);
        // With case ignored, A is the configured game and drops out; with case counting, it is a
        // third addition.
        const std::vector<std::string> expected =
            fold_case ? std::vector<std::string>{"B", "S"} : std::vector<std::string>{"A", "B", "S"};
        EXPECT_EQ(names, expected);
        const std::string report = describe_plan(plan, false);
        EXPECT_NE(report.find("  B  [C:\\Cfg\\zyl_run_launch\\epic-B.cmd]\n"), std::string::npos) << report;
    }
}

}  // namespace
