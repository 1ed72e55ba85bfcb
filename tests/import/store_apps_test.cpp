// The shell's Applications folder's items, as the platform lists them: which
// are Store apps (tools), Xbox games (games), and which are passed over.
#include "import/store_apps.h"

#include "platform/platform.h"
#include "platform/process.h"

#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(StoreApps, PackagedAppsGamesAndTheRest)
{
    TempTree t;
    const std::string calc = t.mkdir("WindowsApps/Microsoft.WindowsCalculator_11.0_x64__8wekyb3d8bbwe");
    const std::string game = t.mkdir("XboxGames/Halo/Content");
    t.write("XboxGames/Halo/Content/MicrosoftGame.config", "<Game/>");
    const std::string calc_id = "Microsoft.WindowsCalculator_8wekyb3d8bbwe!App";
    const std::string halo_id = "Microsoft.Halo_8wekyb3d8bbwe!Game";
    // Seven entries in one pass: the first Calculator becomes a tool, and Halo, whose folder holds
    // a MicrosoftGame.config, a game. The other five are passed over.
    const std::vector<ShellApp> apps = {
        {calc_id, "Calculator", calc},
        {halo_id, "Halo", game},
        {calc_id, "Calculator", calc},
        {"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\notepad.exe", "Notepad", ""},
        {"Microsoft.Windows.Explorer", "File Explorer", ""},
        {"Old.App_1234!App", "Removed", t.path("WindowsApps/Old.App_1.0")},
        {"Nameless_1!App", "", calc},
    };
    Found found;
    const std::string launch = t.path("launch");
    find_store_apps(apps, launch, found);
    ASSERT_EQ(found.tools.size(), 1u);
    EXPECT_EQ(found.tools[0].name, "Calculator");
    EXPECT_EQ(found.tools[0].validate_path, calc);
    EXPECT_EQ(found.tools[0].cmd, "explorer.exe shell:AppsFolder\\" + calc_id);
    // Notepad and File Explorer, listed with no folder, give the 2; the repeated Calculator id,
    // the folder never created for Removed and the empty name give 1 each.
    std::map<std::string, int> reasons{
        {"desktop program", 2}, {"same app listed twice", 1}, {"app folder missing", 1}, {"app without a name", 1}};
    if (platform_windows_program_rules()) {
        ASSERT_EQ(found.games.size(), 1u);
        EXPECT_EQ(found.games[0].name, "Halo");
        // The file name carries the id with _ written as _5F and ! as _21, their hex character
        // codes; the dot stays.
        EXPECT_EQ(found.games[0].path, platform_join(launch, "xbox-Microsoft.Halo_5F8wekyb3d8bbwe_21Game.cmd"));
        ASSERT_EQ(found.launch_files.size(), 1u);
        // The empty quotes are start's window title; without them it would take the quoted
        // explorer.exe as the title.
        EXPECT_NE(found.launch_files[0].bytes.find("start \"\" \"explorer.exe\" shell:AppsFolder\\" + halo_id + "\r\n"),
                  std::string::npos)
            << found.launch_files[0].bytes;
    } else {
        // Linux's desktop entry cannot carry the shell's address (! and \).
        EXPECT_TRUE(found.games.empty());
        // The key is new here, so its count goes from 0 to 1: Halo is the sixth entry passed over.
        ++reasons["its command holds a character a launch file does not carry"];
    }
    EXPECT_EQ(reason_counts(found), reasons);
}

TEST(StoreApps, NothingListedIsNothingFound)
{
    Found found;
    find_store_apps({}, "launch", found);
    EXPECT_TRUE(found.tools.empty() && found.games.empty() && found.skipped.empty());
    std::vector<ShellApp> apps;
    OsError error;
    // The real listing depends on the machine, so success and failure both pass, but a failure
    // must bring a text.
    EXPECT_TRUE(platform_shell_apps(apps, error) || !error.text.empty()) << "a failure says why";
}

}  // namespace
