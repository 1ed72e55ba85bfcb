// The importer's own launch files: their names, and the batch file that
// starts a program in its folder.
#include "import/launch_file.h"
#include "import/launch_files.h"

#include "platform/files.h"

#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

// Covers the batch form of the launch files, whose names end in .cmd whatever system the test runs
// on. launch_file_name makes the name and batch_launch_text the content; add_url_game collects
// both in Found for an address to open. write_launch_files must then bring the folder in line, and
// find_stale_launch_files reports leftovers by comparing stems.
TEST(LaunchFiles, NamesAreDistinctAndPlain)
{
    EXPECT_EQ(launch_file_name("epic", "Fortnite"), "epic-Fortnite.cmd");
    EXPECT_EQ(launch_file_name("epic", "a_b"), "epic-a_5Fb.cmd");
    EXPECT_EQ(launch_file_name("epic", "a/b c"), "epic-a_2Fb_20c.cmd");
    // The first gives epic-a_5F2F.cmd and the second epic-a_2F.cmd.
    EXPECT_NE(launch_file_name("epic", "a_2F"), launch_file_name("epic", "a/")) << "the escape is escaped too";
    EXPECT_EQ(launch_file_name("gog", "\xc3\xa9"), "gog-_C3_A9.cmd");
}

TEST(LaunchFiles, TheBatchFile)
{
    // The folder is entered before the start line, so the program runs in it; /d changes the drive
    // too.
    EXPECT_EQ(batch_launch_text("C:\\GOG Games\\A\\a.exe", "-x \"y z\"", "C:\\GOG Games\\A"),
              "@echo off\r\ncd /d \"C:\\GOG Games\\A\"\r\nstart \"\" \"C:\\GOG Games\\A\\a.exe\" -x \"y z\"\r\n");
    EXPECT_EQ(batch_launch_text("C:\\100%\\a.exe", "", "C:\\100%"),
              "@echo off\r\ncd /d \"C:\\100%%\"\r\nstart \"\" \"C:\\100%%\\a.exe\"\r\n")
        << "a percent sign is no variable";
    // With no folder there is no cd line. The & inside the quotes stays as it is, the one outside
    // becomes ^&.
    EXPECT_EQ(batch_launch_text("x://a\"&calc&\"b", "-n \"a & b\" & c|d\r\nline", ""),
              "@echo off\r\nstart \"\" \"x://a%%22&calc&%%22b\" -n \"a & b\" ^& c^|d  line\r\n")
        << "nothing read from a store's files breaks out of its place in the line";
}

}  // namespace

namespace {

// Written where none was, rewritten only when its bytes differ; a launch
// file no game names any more is found stale, nothing else in the folder.
TEST(LaunchFiles, WrittenOnceAndStaleWhenTheGameIsGone)
{
    TempTree t;
    const std::string launch = t.path("launch");
    Found found;
    add_url_game(found, launch, "A", "epic", "A", "x://a");
    add_url_game(found, launch, "B", "gog", "B", "x://b");
    std::string error;
    ASSERT_TRUE(write_launch_files(found.launch_files, error)) << error;
    // An address has no arguments and no folder, so both are empty here.
    EXPECT_EQ(read_whole(platform_join(launch, "epic-A.cmd")), batch_launch_text("x://a", "", ""));
    // Same name, other bytes: the next write must put the planned text back.
    t.write("launch/epic-A.cmd", "changed by hand");
    t.write("launch/notes.txt", "mine");
    t.write("launch/steam-1.cmd", "a game uninstalled since");
    ASSERT_TRUE(write_launch_files(found.launch_files, error)) << error;
    EXPECT_EQ(read_whole(platform_join(launch, "epic-A.cmd")), batch_launch_text("x://a", "", ""));
    // Built from the planned files, so only steam-1 is missing from it.
    std::set<std::string> installed;
    for (const LaunchFile& f : found.launch_files)
        installed.insert(launch_file_stem_of(f.path));
    for (const char* store : {"steam", "epic", "gog"})
        find_stale_launch_files(launch, store, installed, found);
    EXPECT_EQ(found.stale_launch_files, std::vector<std::string>{platform_join(launch, "steam-1.cmd")})
        << "only a launch file no game names, nothing else in the folder";
    // A fresh Found, as the first already holds a stale file.
    Found none;
    find_stale_launch_files(t.path("none"), "steam", installed, none);
    EXPECT_TRUE(none.stale_launch_files.empty()) << "no folder yet";
}

}  // namespace
