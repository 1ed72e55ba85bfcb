// Internet shortcuts: the URL of their section, and the stores' addresses
// that name a game.
#include "import/internet_shortcut.h"

#include <gtest/gtest.h>

namespace {

// Two tables drive this code. The text of a shortcut goes to internet_shortcut_url, which gives
// its URL or an empty string, and a URL goes to game_of_url, which gives a store and an id, or
// None and an empty id. Each failure prints the input of its row.
TEST(InternetShortcut, TheUrlOfItsSection)
{
    // The section's name and the key match in either case, and a byte order mark is skipped.
    // Blanks around the value are cut, but "url = x" gives nothing: the blank before the equals
    // sign makes it another key.
    const struct {
        const char* text;
        const char* url;
    } cases[] = {
        {"[InternetShortcut]\r\nIDList=\r\nURL=steam://rungameid/620\r\nIconIndex=0\r\n", "steam://rungameid/620"},
        {"\xEF\xBB\xBF[internetshortcut]\nurl = x \n", ""},
        {"\xEF\xBB\xBF[internetshortcut]\nurl=  https://a/b  \n", "https://a/b"},
        {"[{000214A0-0000-0000-C000-000000000046}]\nURL=wrong\n[InternetShortcut]\nURL=right", "right"},
        {"URL=outside\n", ""},
        {"[InternetShortcut]\nIconFile=x\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(internet_shortcut_url(c.text), c.url) << c.text;
}

TEST(InternetShortcut, WhichAddressesAreGames)
{
    using S = UrlGame::Store;
    // A Steam number up to 4294967295, the largest of 32 bits, is Steam; 4294967296 is already
    // SteamShortcut, and 18446744073709551616, one past 64 bits, is None. An Epic id is what
    // follows the second colon, so "n:i:Odd:" gives "Odd:", while "Odd:%" has one colon and stays
    // whole.
    const struct {
        const char* url;
        S store;
        const char* id;
    } cases[] = {
        {"steam://rungameid/620", S::Steam, "620"},
        {"STEAM://rungameid/570/", S::Steam, "570"},
        {"steam://rungameid/4294967295", S::Steam, "4294967295"},
        {"steam://rungameid/4294967296", S::SteamShortcut, "4294967296"},
        {"steam://rungameid/13917287302093619200", S::SteamShortcut, "13917287302093619200"},
        {"steam://rungameid/18446744073709551616", S::None, ""},
        {"steam://rungameid/123456789012345678901", S::None, ""},
        {"steam://rungameid/12ab", S::None, ""},
        {"steam://rungameid/", S::None, ""},
        {"com.epicgames.launcher://apps/fn%3A4fe75bbc%3AFortnite?action=launch&silent=true", S::Epic, "Fortnite"},
        {"com.epicgames.launcher://apps/Sugar?action=launch", S::Epic, "Sugar"},
        {"com.epicgames.launcher://apps/a:b:Crab", S::Epic, "Crab"},
        {"com.epicgames.launcher://apps/Odd%3A%25?action=launch", S::Epic, "Odd:%"},
        {"com.epicgames.launcher://apps/n%3Ai%3AOdd%3A?action=launch", S::Epic, "Odd:"},
        {"com.epicgames.launcher://apps/?action=launch", S::None, ""},
        {"uplay://launch/635/0", S::Ubisoft, "635"},
        {"uplay://launch/x/0", S::None, ""},
        {"https://example.org/", S::None, ""},
        {"", S::None, ""},
    };
    for (const auto& c : cases) {
        const UrlGame g = game_of_url(c.url);
        EXPECT_EQ(g.store, c.store) << c.url;
        EXPECT_EQ(g.id, c.id) << c.url;
    }
}

}  // namespace
