// Steam's library list and manifests, and the games found in Steam folders
// made here in both layouts of libraryfolders.vdf.
#include "import/steam.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#ifndef _WIN32
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

// Writes the fields with the tabs and line breaks of a real manifest. Nothing is escaped, so names
// and folders must hold no quotes or backslashes. The default flags, "4", mean fully installed.
std::string manifest(const std::string& appid, const std::string& name, const std::string& installdir,
                     const std::string& flags = "4")
{
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + appid + "\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"" + name +
           "\"\n\t\"StateFlags\"\t\t\"" + flags + "\"\n\t\"installdir\"\t\t\"" + installdir + "\"\n}\n";
}

TEST(SteamLibraryFolders, BothLayouts)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> paths;
    };
    // In the old layout a numbered key holds the path itself, and the keys beside it that are not
    // numbers must not be taken for libraries. In the new one the path is inside a numbered block;
    // block "2" has none and is left out without an error. The root key's case differs between the
    // two, and doubled backslashes come out single.
    const Case cases[] = {
        {"before 2021: numbered paths beside other keys",
         "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1620000000\"\n\t\"ContentStatsID\"\t\"-123\"\n"
         "\t\"1\"\t\"D:\\\\SteamLibrary\"\n\t\"2\"\t\"E:\\\\Games\\\\Steam\"\n}\n",
         {"D:\\SteamLibrary", "E:\\Games\\Steam"}},
        {"since 2021: numbered blocks with a path",
         "\"libraryfolders\"\n{\n\t\"contentstatsid\"\t\"1\"\n"
         "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/.local/share/Steam\"\n\t\t\"label\"\t\t\"\"\n"
         "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"0\"\n\t\t}\n\t}\n"
         "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/games\"\n\t\t\"mounted\"\t\t\"0\"\n\t}\n"
         "\t\"2\"\n\t{\n\t\t\"label\"\t\t\"no path\"\n\t}\n}\n",
         {"/home/u/.local/share/Steam", "/mnt/games"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> paths;
        std::string error;
        ASSERT_TRUE(parse_library_folders(c.text, paths, error)) << error;
        EXPECT_EQ(paths, c.paths);
    }
    std::vector<std::string> paths;
    std::string error;
    // Two blocks are opened and one is closed: the whole list is refused, though a path was
    // already read.
    EXPECT_FALSE(parse_library_folders("\"libraryfolders\" { \"0\" { \"path\" \"x\" }", paths, error));
    // Well formed, but the root is not a library list.
    EXPECT_FALSE(parse_library_folders("\"other\" { }", paths, error));
}

TEST(SteamManifest, FieldsAndWhatIsMissing)
{
    SteamManifest m;
    std::string error;
    // Flags 6 are 4 + 2: installed, with another bit set beside it.
    ASSERT_TRUE(parse_app_manifest(manifest("620", "Portal 2", "Portal 2", "6"), m, error)) << error;
    EXPECT_EQ(m.appid, "620");
    EXPECT_EQ(m.name, "Portal 2");
    EXPECT_EQ(m.installdir, "Portal 2");
    EXPECT_EQ(m.state_flags, 6u);

    // Old files: "appID" and the name only under UserConfig.
    ASSERT_TRUE(parse_app_manifest("\"AppState\" { \"appID\" \"10\" \"StateFlags\" \"4\" \"installdir\" \"cs\" "
                                   "\"UserConfig\" { \"name\" \"Counter-Strike\" } }",
                                   m, error))
        << error;
    // `m` still held "Portal 2" from the parse above, so this also shows that a second parse
    // replaces the old values.
    EXPECT_EQ(m.name, "Counter-Strike");
    EXPECT_EQ(m.appid, "10");

    // In order: no appid, an appid that is not all digits, no name in either place, a block left
    // open, and another root. A manifest without an id or a name can't become a game, so it is
    // refused and not filled in.
    const char* refused[] = {
        "\"AppState\" { \"name\" \"No id\" \"StateFlags\" \"4\" }",
        "\"AppState\" { \"appid\" \"12x\" \"name\" \"Bad id\" }",
        "\"AppState\" { \"appid\" \"70\" \"StateFlags\" \"4\" }",
        "\"AppState\" { \"appid\" \"70\" \"name\" \"Unbalanced\" ",
        "\"Other\" { }",
    };
    for (const char* text : refused)
        EXPECT_FALSE(parse_app_manifest(text, m, error)) << text;
}

// A Steam folder with two more libraries: one listed by the current layout
// in config/, one by the old layout in steamapps/ (which only counts
// without config/), one listed but missing.
struct SteamTree {
    TempTree tree;
    // Full paths, as the library list needs them. The space in lib2's name is there to be read
    // back from the quoted text.
    std::string steam, lib2, lib3;

    // Makes the folders first, then one list and not the other, so each layout is tested alone.
    // The old layout doesn't name the Steam folder itself: its own games are found only if the
    // search counts that folder as a library without being told. Paths are escaped because on
    // Windows they hold backslashes.
    explicit SteamTree(bool current_layout)
    {
        steam = tree.mkdir("Steam");
        lib2 = tree.mkdir("Library Two");
        lib3 = tree.mkdir("lib3");
        const std::string missing = tree.path("gone");
        if (current_layout)
            tree.write("Steam/config/libraryfolders.vdf",
                       "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + quote_escaped(steam) + "\"\n\t}\n"
                       "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + quote_escaped(lib2) + "\"\n\t}\n"
                       "\t\"2\"\n\t{\n\t\t\"path\"\t\t\"" + quote_escaped(lib3) + "\"\n\t}\n"
                       "\t\"3\"\n\t{\n\t\t\"path\"\t\t\"" + quote_escaped(missing) + "\"\n\t}\n}\n");
        else
            tree.write("Steam/steamapps/libraryfolders.vdf",
                       "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1\"\n\t\"1\"\t\"" + quote_escaped(lib2) +
                           "\"\n\t\"2\"\t\"" + quote_escaped(lib3) + "\"\n\t\"3\"\t\"" + quote_escaped(missing) + "\"\n}\n");
    }

    // Installs a game the way Steam lays it out: a manifest in steamapps and a folder in
    // steamapps/common. With make_dir false there is only the manifest, for the cases where the
    // folder is elsewhere or gone.
    void game(const std::string& lib, const std::string& appid, const std::string& name, const std::string& dir,
              const std::string& flags = "4", bool make_dir = true)
    {
        // The libraries are kept as full paths, but the tree's functions take paths below its
        // root.
        const std::string rel = std::filesystem::relative(lib, tree.root).string();
        tree.write(rel + "/steamapps/appmanifest_" + appid + ".acf", manifest(appid, name, dir, flags));
        if (make_dir)
            tree.mkdir(rel + "/steamapps/common/" + dir);
    }
};

// Needs an appid in every entry, as it is read without a check. The map leaves out the order of
// finding, and an id found twice shows once.
std::map<std::string, std::string> games_by_id(const Found& found)
{
    std::map<std::string, std::string> out;
    for (const GameEntry& g : found.games)
        out[*g.steam_appid] = g.name;
    return out;
}

TEST(SteamGames, FoundInEveryLibraryOfBothLayouts)
{
    // Both layouts must lead to the same games and the same reasons, so the expectations stand
    // once for both.
    for (bool current : {true, false}) {
        SCOPED_TRACE(current ? "current layout in config/" : "old layout in steamapps/");
        SteamTree t(current);
        t.game(t.steam, "620", "Portal 2", "Portal 2");
        t.game(t.lib2, "570", "Dota 2", "dota 2 beta", "6");  // installed, update pending
        // 1028 is 1024 + 4. The installed bit has to be tested by itself; comparing the whole
        // number with 4 would lose this game and Dota 2 above.
        t.game(t.lib3, "440", "Team Fortress 2", "Team Fortress 2", "1028");  // 4 among others
        // 2 has no 4 in it, so this is "not fully installed" even though its folder exists.
        t.game(t.lib3, "730", "Half-Installed", "hi", "2");
        // Its folder holds no toolmanifest.vdf, so it has to be known as a tool by what its
        // manifest says.
        t.game(t.lib2, "228980", "Steamworks Common Redistributables", "Steamworks Shared");
        t.game(t.lib2, "1493710", "Proton Experimental", "Proton - Experimental");
        // The file in the game's folder that marks a tool; an ordinary game here has none.
        t.tree.write(std::filesystem::relative(t.lib2, t.tree.root).string() +
                         "/steamapps/common/Proton - Experimental/toolmanifest.vdf",
                     "\"manifest\" { }");
        // Its folder is under music and not under common, so the soundtrack check has to come
        // before the folder is reported as missing.
        t.game(t.lib3, "1000", "A Soundtrack", "A Soundtrack", "4", false);
        t.tree.mkdir("lib3/steamapps/music/A Soundtrack");
        t.game(t.lib3, "1001", "Folder Gone", "never made", "4", false);
        // A block left open here and a manifest without a name below: both count as "manifest
        // unreadable", and neither stops the rest of lib3 from being read.
        t.tree.write("lib3/steamapps/appmanifest_1002.acf", "\"AppState\" { \"appid\" \"1002\" ");
        t.tree.write("lib3/steamapps/appmanifest_1003.acf", "\"AppState\" { \"appid\" \"1003\" \"StateFlags\" \"4\" }");

        Found found;
        // Only the Steam folder is given; lib2 and lib3 are reached through its list.
        find_steam_games({t.steam}, found);
        EXPECT_EQ(games_by_id(found), (std::map<std::string, std::string>{
                                          {"620", "Portal 2"}, {"570", "Dota 2"}, {"440", "Team Fortress 2"}}));
        // The two tools are the redistributables and Proton. "library folder missing" is the
        // listed folder "gone".
        EXPECT_EQ(reason_counts(found), (std::map<std::string, int>{{"not fully installed", 1},
                                                        {"Steam tool or runtime", 2},
                                                        {"soundtrack", 1},
                                                        {"game folder missing", 1},
                                                        {"manifest unreadable", 2},
                                                        {"library folder missing", 1}}));
    }
}

#ifndef _WIN32
// Gives the full text of each reason, with the system's message in brackets, which the counts
// leave out.
std::map<std::string, std::string> reason_of_each(const Found& found)
{
    std::map<std::string, std::string> out;  // what -> reason
    for (const SkippedItem& s : found.skipped)
        out[s.what] = s.reason;
    return out;
}

// One library reached under two names, a library that is a FIFO, and a loop
// of links: each read once or skipped, never waited on.
TEST(SteamGames, LinksAndOddFilesInThePlaceOfLibraries)
{
    SteamTree t(true);
    t.game(t.lib2, "570", "Dota 2", "dota");
    // The Steam folder's own name for lib3 is a FIFO; a second Steam folder
    // is a link to the first.
    std::filesystem::remove_all(t.lib3);
    // mkfifo fails on a path that exists, so the folder had to go first. Opening a FIFO to read
    // waits for a writer, and none ever comes: a search that opened it without care would hang
    // here.
    ASSERT_EQ(mkfifo(t.lib3.c_str(), 0600), 0);
    const std::string alias = t.tree.path("Steam-link");
    std::filesystem::create_directory_symlink(t.steam, alias);
    const std::string loop_a = t.tree.path("loop-a"), loop_b = t.tree.path("loop-b");
    // A link may be made before its target exists, so the two can point at each other. Following
    // either one ends in ELOOP.
    std::filesystem::create_symlink(loop_b, loop_a);
    std::filesystem::create_symlink(loop_a, loop_b);

    Found found;
    find_steam_games({t.steam, alias, loop_a}, found);
    EXPECT_EQ(games_by_id(found), (std::map<std::string, std::string>{{"570", "Dota 2"}}));
    const auto skips = reason_of_each(found);
    ASSERT_TRUE(skips.count(t.lib3 + "/steamapps"));
    // Only the word is checked; the rest of the reason is left open.
    EXPECT_NE(skips.at(t.lib3 + "/steamapps").find("unreadable"), std::string::npos);
    ASSERT_TRUE(skips.count(loop_a));
    // The message is taken from strerror, so the test holds whatever words the system has for
    // ELOOP.
    EXPECT_EQ(skips.at(loop_a), "library folder missing (" + std::string(std::strerror(ELOOP)) + ")");
}

// Steam under Flatpak: its libraries as the sandbox names them, its client
// the command Flatpak exports, and its folder among the system's.
TEST(SteamGames, SteamUnderFlatpak)
{
    TempTree t;
    const std::string home = t.path("home");
    const std::string flatpak = t.mkdir("home/.var/app/com.valvesoftware.Steam/.local/share/Steam");
    const std::string native = t.mkdir("home/.local/share/Steam"), external = t.mkdir("mnt/lib");
    // The sandbox sees its own home at the user's: it lists itself as
    // ~/.local/share/Steam, which outside is the native Steam's folder.
    t.write("home/.var/app/com.valvesoftware.Steam/.local/share/Steam/config/libraryfolders.vdf",
            "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + home + "/.local/share/Steam\"\n\t}\n"
            "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + external + "\"\n\t}\n}\n");
    // The name also serves as the install folder, so it has to be valid as a folder name.
    auto game = [&](const std::string& lib, const std::string& appid, const std::string& name) {
        const std::string rel = std::filesystem::relative(lib, t.root).string();
        t.write(rel + "/steamapps/appmanifest_" + appid + ".acf", manifest(appid, name, name));
        t.mkdir(rel + "/steamapps/common/" + name);
    };
    game(flatpak, "620", "Portal 2");
    game(external, "570", "Dota 2");
    // Guards against taking the sandbox's path literally: library "0" in the Flatpak list reads as
    // this folder, and this game would then be found in place of Portal 2.
    game(native, "10", "Native only");
    Found found;
    find_steam_games({flatpak}, found);
    EXPECT_EQ(games_by_id(found), (std::map<std::string, std::string>{{"620", "Portal 2"}, {"570", "Dota 2"}}));
    // Nothing was passed over, so both listed libraries were resolved: "0" to the Flatpak folder,
    // and the one under mnt by the path it was listed with.
    EXPECT_TRUE(found.skipped.empty());

    const std::string bin = t.path("bin");
    const std::string native_client = write_script(t, "bin/steam", "");
    const std::string wrapper = write_script(t, "home/.local/share/flatpak/exports/bin/com.valvesoftware.Steam", "");
    // PATH holds only bin, where the native client is. The Flatpak command is not on it and can be
    // reached only through HOME.
    ScopedEnv env({{"PATH", bin.c_str()}, {"HOME", home.c_str()}});
    // With only the Flatpak folder in use its own command is chosen, even though a native client
    // is on PATH: that one would start a Steam without these games.
    EXPECT_EQ(find_steam_client({flatpak}), wrapper);
    EXPECT_EQ(find_steam_client({flatpak, native}), native_client) << "a native Steam found: its client";
    // The order counts: the native folder comes first.
    EXPECT_EQ(system_steam_dirs(), (std::vector<std::string>{native, flatpak}));
}
#endif

}  // namespace
