// Games added to Steam: the binary shortcuts.vdf, built here pair by pair in
// both spellings of its keys, and every account's file of a Steam folder.
#include "import/steam_shortcuts.h"

#include "import/binary_keyvalues.h"
#include "launcher/launcher.h"
#include "platform/files.h"
#include "platform/platform.h"

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// One entry as Steam writes it; `lower` spells the keys as older clients did.
std::string entry(const std::string& index, bool lower, int32_t appid, const std::string& name, const std::string& exe,
                  int32_t hidden = 0)
{
    // Only three keys change their spelling with `lower`; the others are the same in both. Exe and
    // StartDir carry quotes inside their values, which the reader has to take off. The 64-bit
    // number, the float and the nested map make it step over types it needs nothing from, and a
    // wrong width for one of them would throw off all that follows.
    return bkv_map(index, bkv_int32(lower ? "appid" : "AppID", appid) + bkv_string(lower ? "appname" : "AppName", name) +
                              bkv_string(lower ? "exe" : "Exe", "\"" + exe + "\"") +
                              bkv_string("StartDir", "\"" + platform_dir_name(exe) + "\"") +
                              bkv_string("icon", "") + bkv_string("LaunchOptions", "-windowed") +
                              bkv_int32(lower ? "ishidden" : "IsHidden", hidden) + bkv_int32("LastPlayTime", 1700000000) +
                              bkv_uint64("GameSize", 123456789012ull) + bkv_float("Scale", 1.5f) +
                              bkv_map("tags", bkv_string("0", "favorite")));
}

// The last byte closes the top level, after the one that closes the "shortcuts" map. A complete
// file therefore ends in two end bytes that belong to no entry.
std::string file_of(const std::string& entries)
{
    return bkv_map("shortcuts", entries) + '\x08';
}

TEST(SteamShortcuts, BothSpellingsOfTheKeys)
{
    for (bool lower : {false, true}) {
        SCOPED_TRACE(lower ? "appname, exe, ishidden" : "AppName, Exe, IsHidden");
        const std::string bytes = file_of(entry("0", lower, -1054563406, "Emulator", "/games/emu/emu") +
                                          entry("1", lower, 7, "Hidden one", "/games/h", 1));
        std::vector<SteamShortcut> s;
        std::string error;
        ASSERT_TRUE(parse_steam_shortcuts(bytes, s, error)) << error;
        ASSERT_EQ(s.size(), 2u);
        EXPECT_TRUE(s[0].has_appid);
        // 4294967296 - 1054563406 = 3240403890: the same 32 bits, read without a sign.
        EXPECT_EQ(s[0].appid, 3240403890u) << "the int32 taken unsigned";
        EXPECT_EQ(s[0].name, "Emulator");
        EXPECT_EQ(s[0].exe, "/games/emu/emu") << "quotes taken off";
        // The folder above the program, with its own quotes taken off as well.
        EXPECT_EQ(s[0].start_dir, "/games/emu");
        EXPECT_FALSE(s[0].hidden);
        EXPECT_EQ(s[1].appid, 7u);
        EXPECT_TRUE(s[1].hidden);
    }
}

TEST(SteamShortcuts, GameIdIsTheAppidInTheHighHalf)
{
    // The id is appid * 2^32 + 33554432, written in decimal. Appid 1 gives 4294967296 + 33554432 =
    // 4328521728. The last two rows go past the signed 64-bit range, so the sum has to be made and
    // printed unsigned, and the appid widened before it is shifted.
    const struct {
        uint32_t appid;
        const char* id;
    } cases[] = {
        {0u, "33554432"},
        {1u, "4328521728"},
        {0x80000000u, "9223372036888330240"},
        {0xFFFFFFFFu, "18446744069448138752"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(steam_shortcut_game_id(c.appid), c.id) << c.appid;
}

TEST(BinaryKeyValues, RefusedWhole)
{
    const std::string good = file_of(entry("0", false, 5, "A", "/a"));
    ASSERT_TRUE(parse_binary_keyvalues(good).ok);
    std::string deep;
    // The loop runs kv_max_depth + 1 times, one map more than the reader allows.
    for (size_t i = 0; i <= kv_max_depth; ++i)
        deep = bkv_map("m", deep);
    // Rows with a NUL inside give their length, as a string made from a bare literal would end at
    // the first NUL. The cut int has its type byte, the key "n" with its NUL, and two of its four
    // value bytes. Taking two bytes off the good file removes the ends of the top level and of
    // "shortcuts", so that map stays open.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short inside a value", good.substr(0, good.size() / 2)},
        {"a key without its NUL", std::string("\x01key")},
        {"an int cut short", std::string("\x02n\0\x01\x02", 5)},
        {"a map left open", good.substr(0, good.size() - 2)},
        {"an unknown type", std::string("\x09k\0v\0", 5)},
        {"bytes after the end", good + "x"},
        {"nested too deep", deep + '\x08'},
    };
    for (const auto& c : cases) {
        const KvResult r = parse_binary_keyvalues(c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
        // The shortcut reader gets the same bytes and must pass the refusal on, not return the
        // entries that came before the damage.
        std::vector<SteamShortcut> s;
        std::string error;
        EXPECT_FALSE(parse_steam_shortcuts(c.bytes, s, error)) << c.what;
    }
    const KvResult r = parse_binary_keyvalues(good);
    ASSERT_EQ(r.nodes.size(), 1u);
    // Written as "Scale" and asked for as "scale": the lookup ignores case, which is how one
    // reader serves both spellings.
    const std::string* scale = kv_value(kv_find(r.nodes[0].children, "0")->children, "scale");
    ASSERT_NE(scale, nullptr);
    // Compared as a number, so the test doesn't depend on how many digits the text has. 1.5 is
    // exact in binary, so equality holds.
    EXPECT_EQ(std::stod(*scale), 1.5);
    // Too large for 32 bits; every digit has to survive the way into text.
    EXPECT_EQ(*kv_value(kv_find(r.nodes[0].children, "0")->children, "GameSize"), "123456789012");
}

// Two accounts with games, one without a file, one with a broken file, and a
// folder that is no account.
TEST(SteamShortcuts, EveryAccountOfEverySteam)
{
    TempTree t;
    const std::string steam = t.mkdir("Steam"), other = t.mkdir("Other Steam"), launch = t.path("launch");
    // One good entry and three to pass over, each for its own reason: hidden, without a name,
    // without an appid. A bad entry doesn't cost the account its good one.
    t.write("Steam/userdata/111/config/shortcuts.vdf",
            file_of(entry("0", false, 1, "One", "/g/one") + entry("1", false, 2, "Hidden", "/g/h", 1) +
                    bkv_map("2", bkv_int32("appid", 3)) + bkv_map("3", bkv_string("AppName", "No id"))));
    t.write("Steam/userdata/222/config/shortcuts.vdf", file_of(entry("0", true, 4, "Four", "/g/four")));
    // An account that never added a game is normal, so its absent file gives no reason in the
    // counts.
    t.mkdir("Steam/userdata/333/config");
    t.write("Steam/userdata/444/config/shortcuts.vdf", "\x00shortcuts\x00\x00" "0");
    // The folder's name is not a number. Its file is well formed, so "Nine" would show up among
    // the games if the folder were read.
    t.write("Steam/userdata/anonymous/config/shortcuts.vdf", file_of(entry("0", false, 9, "Nine", "/g/9")));
    // The same appid as "One" under another name and in another Steam folder, to bring two entries
    // to one game id.
    t.write("Other Steam/userdata/555/config/shortcuts.vdf", file_of(entry("0", false, 1, "One again", "/g/one")));

    Found found;
    // The Steam folder that does not exist is passed over without a reason.
    find_steam_shortcuts({steam, other, t.path("no Steam")}, launch, found);
    std::vector<std::pair<std::string, std::string>> games;
    for (const GameEntry& g : found.games) {
        // These games are started through their launch file's path; an appid here would treat them
        // as games from the store.
        EXPECT_FALSE(g.steam_appid);
        games.emplace_back(g.name, g.path.value_or(""));
    }
    const LaunchFile one_file = launch_file_of(launch, "steam", "4328521728", "One", opening("steam://rungameid/4328521728"));
    const std::string one = one_file.path;
    // Only the path is used, and the address has no part in it, so "x" will do.
    const std::string four = launch_file_of(launch, "steam", steam_shortcut_game_id(4), "Four", opening("x")).path;
    // "One again" keeps its own name in the list but shares the path of "One", since both have
    // game id 4328521728.
    EXPECT_EQ(games, (std::vector<std::pair<std::string, std::string>>{
                         {"One", one}, {"Four", four}, {"One again", one}}));
    ASSERT_EQ(found.launch_files.size(), 2u) << "one file per game";
    EXPECT_EQ(found.launch_files[0], one_file);
    EXPECT_EQ(reason_counts(found), (std::map<std::string, int>{{"hidden in Steam", 1},
                                                                 {"non-Steam game without a name", 1},
                                                                 {"non-Steam game without an appid", 1},
                                                                 {"shortcuts unreadable", 1}}));
}

#ifndef _WIN32
// On Linux a game added to Steam gets a launch file Linux starts: the
// launcher, given the entry's path, makes the system open Steam's address.
TEST(SteamShortcuts, LinuxStartsTheLaunchFile)
{
    TempTree t;
    // Only the parent folder is made here; writing the launch files has to create what is still
    // needed below it.
    const std::string steam = t.path("Steam"), launch = t.mkdir("config") + "/zyl_run_launch", note = t.path("note");
    t.write("Steam/userdata/111/config/shortcuts.vdf", file_of(entry("0", false, 1, "One", "/g/one")));
    Found found;
    find_steam_shortcuts({steam}, launch, found);
    ASSERT_EQ(found.games.size(), 1u);
    ASSERT_TRUE(found.games[0].path);
    EXPECT_TRUE(found.games[0].path->ends_with(".desktop")) << *found.games[0].path;
    std::string error;
    // The search only collects launch files in `found`. They have to be written before the launch,
    // or the entry's path leads to nothing.
    ASSERT_TRUE(write_launch_files(found.launch_files, error)) << error;
    // The recorder named xdg-open comes first in PATH, so it is run in place of the system's and
    // writes its name and argument to `note`. The system folders stay behind it for the commands
    // the scripts need.
    const std::string path = write_recorders(t, {"xdg-open"}, note) + ":/usr/bin:/bin";
    ScopedEnv env("PATH", path.c_str());
    launch_game("steam-not-used", found.games[0]);
    // The note is written by another process, which may still be running when launch_game returns.
    ASSERT_TRUE(wait_for_file(note));
    EXPECT_EQ(read_whole(note), "xdg-open\nsteam://rungameid/4328521728\n");
}
#endif

}  // namespace
