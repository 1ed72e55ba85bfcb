// Ubisoft Connect: the installs the registry records, kept where their folder exists.
#include "import/ubisoft.h"

#include "platform/platform.h"

#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(UbisoftGames, InstallsWhoseFolderExists)
{
    TempTree t;
    std::string dir = t.mkdir("Ubisoft/games/Far Cry 5");
    for (char& c : dir)
        if (c == '\\')
            c = '/';  // as the launcher writes it
    // Only 5211 is kept, its folder given with a trailing slash. The other three share one reason:
    // 635's folder was never created, 720 has an empty path, and x1 is counted there too although
    // its folder exists.
    const std::vector<UbisoftInstall> installs = {
        {"5211", dir + "/"}, {"635", t.path("Ubisoft/games/Uninstalled")}, {"x1", dir}, {"720", ""}};
    Found found;
    const std::string launch = t.path("launch");
    find_ubisoft_games(installs, launch, found);
    ASSERT_EQ(found.games.size(), 1u);
    // The name is the last part of the folder's path, found despite the trailing slash.
    EXPECT_EQ(found.games[0].name, "Far Cry 5");
    const LaunchFile file = launch_file_of(launch, "uplay", "5211", "Far Cry 5", opening("uplay://launch/5211/0"));
    EXPECT_EQ(found.games[0].path, file.path);
    EXPECT_EQ(found.launch_files, std::vector<LaunchFile>{file});
    EXPECT_EQ(reason_counts(found), (std::map<std::string, int>{{"game folder missing", 3}}));
}

}  // namespace
