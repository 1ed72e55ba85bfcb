// Launch files: the desktop entry and its "#!" line carry the same command,
// what cannot be carried is refused, and the launcher starting the file's
// path starts exactly that command (a recorder on PATH plays the store's
// client).
#include "import/desktop_entry.h"
#include "import/launch_file.h"
#include "launcher/launcher.h"
#include "platform/files.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using Args = std::vector<std::string>;

TEST(LaunchFile, EntryAndFirstLineCarryTheCommand)
{
    const Args cases[] = {
        {"xdg-open", "heroic://launch?appName=Fish&runner=legendary"},
        {"lutris", "lutris:rungameid/12"},
        {"/opt/store/bin/client", "--run=a+b,c@d:e"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(args.back());
        std::string text, error;
        ASSERT_TRUE(launch_file_text(" Name \\ with\nbreak\tand tab ", args, text, error)) << error;
        EXPECT_EQ(text.rfind("#!/usr/bin/env -S /bin/sh -c 'exec ", 0), 0u) << text;
        const DesktopEntry e = parse_desktop_entry(text, "");
        EXPECT_EQ(e.type, "Application");
        EXPECT_EQ(e.name, " Name \\ with\nbreak\tand tab ") << "blanks at either end kept too";
        Args read;
        ASSERT_TRUE(desktop_exec_arguments(e, "/x.desktop", read, error)) << error;
        EXPECT_EQ(read, args);
    }
    struct Refused {
        Args args;
        const char* error;
    };
    const Refused refused[] = {
        {{}, "nothing to start"},
        {{"xdg-open", "a b"}, "its command holds a character a launch file does not carry"},
        {{"xdg-open", "it's"}, "its command holds a character a launch file does not carry"},
        {{"xdg-open", "$HOME"}, "its command holds a character a launch file does not carry"},
        {{"xdg-open", "100%"}, "its command holds a character a launch file does not carry"},
        {{"xdg-open", "a\\b"}, "its command holds a character a launch file does not carry"},
        {{"xdg-open", "\"q\""}, "its command holds a character a launch file does not carry"},
        {{"xdg-open", ""}, "its command holds an empty argument"},
        {{"xdg-open", std::string(220, 'a')}, "its command is too long for a launch file"},
    };
    for (const Refused& r : refused) {
        std::string text, error;
        EXPECT_FALSE(launch_file_text("N", r.args, text, error));
        EXPECT_EQ(error, r.error);
    }
}

TEST(LaunchFile, StoreKeys)
{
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

TEST(LaunchFile, AFolderThatIsNoPlainWordIsRefused)
{
    Found found;
    add_launched_game(found, "/home/u/my games/zyl_run_launch", "lutris-1", "Quake", {"lutris", "lutris:rungameid/1"},
                      "lutris:1", "Quake (pga.db)");
    add_launched_game(found, "relative/zyl_run_launch", "lutris-1", "Quake", {"lutris", "lutris:rungameid/1"},
                      "lutris:1", "Quake (pga.db)");
    EXPECT_TRUE(found.games.empty());
    EXPECT_TRUE(found.store_games.empty());
    EXPECT_EQ(reason_counts(found),
              (std::map<std::string, int>{{"launch folder's path is no plain word", 2}}));
    add_launched_game(found, "/home/u/Spiele-\xc3\xa4/zyl_run_launch", "lutris-1", "Quake",
                      {"lutris", "lutris:rungameid/1"}, "lutris:1", "Quake (pga.db)");
    ASSERT_EQ(found.games.size(), 1u) << "UTF-8 names are plain words to the shell";
}

TEST(LaunchFile, ThoseAlreadyThereNameTheirGames)
{
    TempTree t;
    std::string text, error;
    for (const auto& [stem, args] : {std::pair<std::string, Args>{"lutris-4", {"lutris", "lutris:rungameid/4"}},
                                     {"heroic-gog-9", {"xdg-open", "heroic://launch?appName=9&runner=gog"}},
                                     {"other", {"firefox", "https://example.org"}}}) {
        ASSERT_TRUE(launch_file_text("G", args, text, error)) << error;
        t.write("l/" + stem + ".desktop", text);
    }
    t.write("l/broken.desktop", "Exec=\"unterminated");
    t.write("l/lutris-5.txt", text);
    Found found;
    find_present_launch_files(t.path("l"), found);
    EXPECT_EQ(found.launch_file_games, (std::set<std::string>{"lutris:4", "heroic:9"}));
    find_present_launch_files(t.path("none"), found);
    EXPECT_EQ(found.launch_file_games.size(), 2u);
}

// Waits until `path` exists (the recorder renames its note into place when
// it is whole), for at most the deadline.
bool appears(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(LaunchFile, TheLauncherStartsItsCommand)
{
    TempTree t;
    const std::string note = t.path("note");
    // Each client notes its name and arguments, a line each, then renames the note into place.
    for (const char* client : {"xdg-open", "lutris"})
        write_script(t, std::string("bin/") + client, "printf '%s\\n' \"$(basename \"$0\")\" > '" + note + ".part'\n" +
                                                          "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + note +
                                                          ".part'; done\nmv '" + note + ".part' '" + note + "'\n");
    const std::string bin = t.path("bin"), path = bin + ":/usr/bin:/bin";
    ScopedEnv env("PATH", path.c_str());
    const Args cases[] = {
        {"xdg-open", "heroic://launch?appName=Fish&runner=legendary"},
        {"lutris", "lutris:rungameid/12"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(args.back());
        std::string text, error;
        ASSERT_TRUE(launch_file_text("Game", args, text, error)) << error;
        const std::string file = t.mkdir("config") + "/zyl_run_launch/game.desktop";
        OsError os;
        ASSERT_TRUE(platform_write_program_file(file, text, os)) << os.text;
        const auto perms = std::filesystem::status(file).permissions();
        EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
        std::filesystem::remove(note);
        GameEntry game;
        game.name = "Game";
        game.path = file;
        launch_game("steam-not-used", game);
        ASSERT_TRUE(appears(note));
        std::string expected;
        for (const std::string& a : args)
            expected += a + "\n";
        EXPECT_EQ(read_whole(note), expected);
    }
}

}  // namespace
