// Launch files: their names, each form's text and escaping (the batch file
// and the desktop entry with its "#!" line), the form of the system the
// test runs on, which files are stale, and on Linux that the launcher
// starting the file's path starts exactly its command (a recorder on PATH
// plays the store's client).
#include "import/desktop_entry.h"
#include "import/launch_file.h"
#include "launcher/launcher.h"
#include "platform/files.h"
#include "platform/process.h"

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Args = std::vector<std::string>;

// Follows a launch file from its name to its use. A store and an id make the stem, a command makes
// the text, and add_launch_file_game collects path and bytes in Found, which write_launch_files
// then puts on disk. Later steps compare the stems in the folder with those of installed games, or
// read the commands back as store keys. The tests that need files work in a TempTree of their own,
// and the last ones are built only where _WIN32 is not defined.
TEST(LaunchFile, NamesAreDistinctAndPlain)
{
    EXPECT_EQ(launch_file_stem("epic", "Fortnite"), "epic-Fortnite");
    // Bytes that are not plain become an underscore and two hex digits; the underscore is 5F
    // itself.
    EXPECT_EQ(launch_file_stem("epic", "a_b"), "epic-a_5Fb");
    EXPECT_EQ(launch_file_stem("epic", "a/b c"), "epic-a_2Fb_20c");
    // "a_2F" becomes a_5F2F and "a/" becomes a_2F, so two ids cannot meet in one file.
    EXPECT_NE(launch_file_stem("epic", "a_2F"), launch_file_stem("epic", "a/")) << "the escape is escaped too";
    EXPECT_EQ(launch_file_stem("gog", "\xc3\xa9"), "gog-_C3_A9");
    const std::string ext = platform_windows_program_rules() ? ".cmd" : ".desktop";
    // Only the extension of this system gives a stem; other files give an empty one, which keeps
    // them out of the search for stale files.
    EXPECT_EQ(launch_file_stem_of(platform_join("l", "epic-A" + ext)), "epic-A");
    EXPECT_EQ(launch_file_stem_of(platform_join("l", "epic-A.txt")), "");
}

TEST(LaunchFile, TheBatchFile)
{
    // The empty pair of quotes after start is the window's title; without it start would take the
    // quoted program as the title.
    EXPECT_EQ(batch_launch_text("C:\\GOG Games\\A\\a.exe", "-x \"y z\"", "C:\\GOG Games\\A"),
              "@echo off\r\ncd /d \"C:\\GOG Games\\A\"\r\nstart \"\" \"C:\\GOG Games\\A\\a.exe\" -x \"y z\"\r\n");
    EXPECT_EQ(batch_launch_text("C:\\100%\\a.exe", "", "C:\\100%"),
              "@echo off\r\ncd /d \"C:\\100%%\"\r\nstart \"\" \"C:\\100%%\\a.exe\"\r\n")
        << "a percent sign is no variable";
    // A quote inside the target becomes %22, and its percent sign is doubled for the batch file.
    // In the arguments, & and | get a caret only outside quotes, and the line break becomes two
    // blanks, one for each of its characters. An empty folder leaves out the cd line.
    EXPECT_EQ(batch_launch_text("x://a\"&calc&\"b", "-n \"a & b\" & c|d\r\nline", ""),
              "@echo off\r\nstart \"\" \"x://a%%22&calc&%%22b\" -n \"a & b\" ^& c^|d  line\r\n")
        << "nothing read from a store's files breaks out of its place in the line";
}

TEST(LaunchFile, TheDesktopEntryAndItsFirstLineCarryTheCommand)
{
    struct Case {
        Args args;
        std::string working_dir, exec;
    };
    // Exec quotes an argument holding characters such as &, = or a blank and leaves
    // lutris:rungameid/12 bare. A percent sign is doubled, as a single one would begin a field
    // code.
    const Case cases[] = {
        {{"xdg-open", "heroic://launch?appName=Fish&runner=legendary"}, "",
         "xdg-open \"heroic://launch?appName=Fish&runner=legendary\""},
        {{"lutris", "lutris:rungameid/12"}, "", "lutris lutris:rungameid/12"},
        {{"/opt/store/bin/client", "--run=a+b,c@d:e"}, "", "/opt/store/bin/client \"--run=a+b,c@d:e\""},
        {{"xdg-open", "x://apps/ns%3AA?action=launch"}, "", "xdg-open \"x://apps/ns%%3AA?action=launch\""},
        {{"/GOG Games/A/a.exe", "-skipintro"}, "/GOG Games/A", "\"/GOG Games/A/a.exe\" -skipintro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::string text, error;
        ASSERT_TRUE(desktop_launch_text(" Name \\ with\nbreak\tand tab ", c.args, c.working_dir, text, error)) << error;
        // Position 0 means the text must begin with this; the system looks for "#!" only at the
        // very start of a file.
        EXPECT_EQ(text.rfind("#!/usr/bin/env -S /bin/sh -c '", 0), 0u) << text;
        EXPECT_NE(text.find("\nExec=" + c.exec + "\n"), std::string::npos) << "% written %% in Exec\n" << text;
        // The text is read back with the importer's own reader, so writer and reader must agree on
        // escaping: a change to one alone fails here.
        const DesktopEntry e = parse_desktop_entry(text, "");
        EXPECT_EQ(e.type, "Application");
        EXPECT_EQ(e.name, " Name \\ with\nbreak\tand tab ") << "blanks at either end kept too";
        EXPECT_EQ(e.path, c.working_dir);
        Args read;
        ASSERT_TRUE(desktop_exec_arguments(e, "/x.desktop", read, error)) << error;
        EXPECT_EQ(read, c.args);
    }
    struct Refused {
        Args args;
        const char* error;
    };
    // The command stands between single quotes in the first line, so a quote as in "it's" would
    // end it early. Such commands are refused with a reason instead of being escaped.
    const Refused refused[] = {
        {{}, "nothing to start"},
        {{"xdg-open", "it's"}, "its command holds a character a launch file does not carry"},
        {{"xdg-open", "$HOME"}, "its command holds a character a launch file does not carry"},
        {{"xdg-open", "a\\b"}, "its command holds a character a launch file does not carry"},
        {{"xdg-open", "\"q\""}, "its command holds a character a launch file does not carry"},
        {{"xdg-open", ""}, "its command holds an empty argument"},
        {{"xdg-open", std::string(220, 'a')}, "its command is too long for a launch file"},
    };
    for (const Refused& r : refused) {
        std::string text, error;
        EXPECT_FALSE(desktop_launch_text("N", r.args, "", text, error));
        EXPECT_EQ(error, r.error);
    }
}

// Each command in the form of the system the test runs on.
TEST(LaunchFile, TheFormOfThisSystem)
{
    const bool windows = platform_windows_program_rules();
    // Each row carries both forms, and the system picks which one is compared; the name and the
    // text must change together.
    const struct {
        LaunchCommand command;
        std::string batch, exec;
    } cases[] = {
        {opening("steam://rungameid/4328521728"), "start \"\" \"steam://rungameid/4328521728\"\r\n",
         "Exec=xdg-open steam://rungameid/4328521728\n"},
        {opening("x://a?b=100%"), "start \"\" \"x://a?b=100%%\"\r\n", "Exec=xdg-open \"x://a?b=100%%\"\n"},
        {running("lutris", "lutris:rungameid/1", ""), "start \"\" \"lutris\" lutris:rungameid/1\r\n",
         "Exec=lutris lutris:rungameid/1\n"},
    };
    for (const auto& c : cases) {
        std::string name, text, error;
        ASSERT_TRUE(launch_file_for("steam-1", "Game", c.command, name, text, error)) << error;
        EXPECT_EQ(name, windows ? "steam-1.cmd" : "steam-1.desktop");
        EXPECT_NE(text.find(windows ? c.batch : c.exec), std::string::npos) << text;
    }
}

TEST(LaunchFile, StoreKeys)
{
    // The key is the store and the game's id, wherever in the arguments the address stands, as
    // behind env or flatpak. Heroic's id is appName in any place of the query, or the last part of
    // the path, with a closing slash ignored. Lutris needs a whole number, so 12x gives no key.
    const std::pair<Args, std::string> cases[] = {
        {{"xdg-open", "heroic://launch?appName=Fish&runner=legendary"}, "heroic:Fish"},
        {{"xdg-open", "heroic://launch?runner=gog&appName=1207658924"}, "heroic:1207658924"},
        {{"xdg-open", "heroic://launch/legendary/Fish"}, "heroic:Fish"},
        {{"xdg-open", "heroic://launch/Fish/"}, "heroic:Fish"},
        {{"flatpak", "run", "com.heroicgameslauncher.hgl", "--no-gui", "heroic://launch/gog/7"}, "heroic:7"},
        {{"env", "LUTRIS_SKIP_INIT=1", "lutris", "lutris:rungameid/12"}, "lutris:12"},
        {{"lutris", "lutris:rungame/quake"}, ""},
        {{"lutris", "lutris:rungameid/12x"}, ""},
        {{"xdg-open", "heroic://launch?runner=gog"}, ""},
        {{"firefox", "https://example.org"}, ""},
    };
    for (const auto& [args, key] : cases)
        EXPECT_EQ(store_game_key(args), key) << args.back();
}

// Written where none was, rewritten only when its bytes differ; a launch
// file no game names any more is found stale, nothing else in the folder.
TEST(LaunchFile, WrittenOnceAndStaleWhenTheGameIsGone)
{
    TempTree t;
    const std::string launch = t.path("launch");
    Found found;
    add_launch_file_game(found, launch, "epic", "A", "A", opening("x://a"), "A");
    add_launch_file_game(found, launch, "gog", "B", "B", opening("x://b"), "B");
    ASSERT_EQ(found.launch_files.size(), 2u);
    // A copy, kept to compare the file on disk with the bytes first planned.
    const LaunchFile a = found.launch_files[0];
    std::string error;
    ASSERT_TRUE(write_launch_files(found.launch_files, error)) << error;
    EXPECT_EQ(read_whole(a.path), a.bytes);
    const std::string ext = a.path.substr(a.path.rfind('.'));
    // The second write has to notice this by content, since the file exists under the right name.
    t.write("launch/epic-A" + ext, "changed by hand");
    t.write("launch/notes.txt", "mine");
    t.write("launch/steam-1" + ext, "a game uninstalled since");
    ASSERT_TRUE(write_launch_files(found.launch_files, error)) << error;
    EXPECT_EQ(read_whole(a.path), a.bytes);
    // Stems, not paths, are what find_stale_launch_files compares: epic-A and gog-B are installed,
    // so steam-1 is left over.
    std::set<std::string> installed;
    for (const LaunchFile& f : found.launch_files)
        installed.insert(launch_file_stem_of(f.path));
    // One call looks at the files of one store only, so each store whose files may be stale needs
    // its own call.
    for (const char* store : {"steam", "epic", "gog"})
        find_stale_launch_files(launch, store, installed, found);
    EXPECT_EQ(found.stale_launch_files, std::vector<std::string>{platform_join(launch, "steam-1" + ext)})
        << "only a launch file no game names, nothing else in the folder";
    // A folder that does not exist is no error and gives an empty list.
    Found none;
    find_stale_launch_files(t.path("none"), "steam", installed, none);
    EXPECT_TRUE(none.stale_launch_files.empty()) << "no folder yet";
}

#ifndef _WIN32

TEST(LaunchFile, AFolderThatIsNoPlainWordIsRefused)
{
    Found found;
    const LaunchCommand quake = running("lutris", "lutris:rungameid/1", "");
    // The blank in "my games" refuses this folder, and the missing leading slash the next one. A
    // refusal adds neither game nor key, only a counted reason, hence 2 below.
    add_launch_file_game(found, "/home/u/my games/zyl_run_launch", "lutris", "1", "Quake", quake, "Quake (pga.db)");
    add_launch_file_game(found, "relative/zyl_run_launch", "lutris", "1", "Quake", quake, "Quake (pga.db)");
    EXPECT_TRUE(found.games.empty());
    EXPECT_TRUE(found.game_keys.empty());
    EXPECT_EQ(reason_counts(found), (std::map<std::string, int>{{"launch folder's path is no plain word", 2}}));
    add_launch_file_game(found, "/home/u/Spiele-\xc3\xa4/zyl_run_launch", "lutris", "1", "Quake", quake,
                         "Quake (pga.db)");
    ASSERT_EQ(found.games.size(), 1u) << "UTF-8 names are plain words to the shell";
    EXPECT_EQ(found.game_keys, std::set<std::string>{"lutris:1"});
}

TEST(LaunchFile, ThoseAlreadyThereNameTheirGames)
{
    TempTree t;
    std::string text, error;
    // The first two commands name a game, the third none, so three entries give two keys.
    for (const auto& [stem, args] : {std::pair<std::string, Args>{"lutris-4", {"lutris", "lutris:rungameid/4"}},
                                     {"heroic-gog-9", {"xdg-open", "heroic://launch?appName=9&runner=gog"}},
                                     {"other", {"firefox", "https://example.org"}}}) {
        ASSERT_TRUE(desktop_launch_text("G", args, "", text, error)) << error;
        t.write("l/" + stem + ".desktop", text);
    }
    // An entry whose command cannot be read is passed over without stopping the search.
    t.write("l/broken.desktop", "Exec=\"unterminated");
    t.write("l/lutris-5.txt", text);
    Found found;
    find_present_launch_files(t.path("l"), found);
    EXPECT_EQ(found.launch_file_games, (std::set<std::string>{"lutris:4", "heroic:9"}));
    // A missing folder leaves the keys already found as they were.
    find_present_launch_files(t.path("none"), found);
    EXPECT_EQ(found.launch_file_games.size(), 2u);
}

TEST(LaunchFile, TheLauncherStartsItsCommand)
{
    TempTree t;
    const std::string note = t.path("note");
    // The recorders come first on PATH, so they are found before any real client; /usr/bin and
    // /bin stay because the file's first line needs env and the tools it starts.
    const std::string path = write_recorders(t, {"xdg-open", "lutris"}, note) + ":/usr/bin:/bin";
    ScopedEnv env("PATH", path.c_str());
    const std::string game_dir = t.mkdir("Games/A Game");
    struct Case {
        Args args;
        std::string working_dir;
    };
    const Case cases[] = {
        {{"xdg-open", "heroic://launch?appName=Fish&runner=legendary"}, ""},
        {{"lutris", "lutris:rungameid/12"}, ""},
        {{"xdg-open", "x://apps/ns%3AA?action=launch&silent=true"}, ""},
        {{"lutris", "in its folder"}, game_dir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::string text, error;
        ASSERT_TRUE(desktop_launch_text("Game", c.args, c.working_dir, text, error)) << error;
        // Only config is made here; the write has to make the folder below it.
        const std::string file = t.mkdir("config") + "/zyl_run_launch/game.desktop";
        OsError os;
        ASSERT_TRUE(platform_write_program_file(file, text, os)) << os.text;
        // The launcher starts the file by its path, which the system allows only with the execute
        // bit set.
        const auto perms = std::filesystem::status(file).permissions();
        EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
        // Without this the wait below would be met at once by the note of the round before.
        std::filesystem::remove(note);
        GameEntry game;
        game.name = "Game";
        game.path = file;
        launch_game("steam-not-used", game);
        // The started command runs as another process, so its note may come after launch_game
        // returns.
        ASSERT_TRUE(wait_for_file(note));
        // The recorder notes the program's name and then each argument on a line of its own, so
        // "in its folder" must arrive as one argument and not as three.
        std::string expected;
        for (const std::string& a : c.args)
            expected += a + "\n";
        EXPECT_EQ(read_whole(note), expected);
    }
}

#endif

}  // namespace
