// The importer's own launch files: their names, and the batch file that
// starts a program in its folder.
#include "import/launch_files.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchFiles, NamesAreDistinctAndPlain)
{
    EXPECT_EQ(launch_file_name("epic", "Fortnite"), "epic-Fortnite.cmd");
    EXPECT_EQ(launch_file_name("epic", "a_b"), "epic-a_5Fb.cmd");
    EXPECT_EQ(launch_file_name("epic", "a/b c"), "epic-a_2Fb_20c.cmd");
    EXPECT_NE(launch_file_name("epic", "a_2F"), launch_file_name("epic", "a/")) << "the escape is escaped too";
    EXPECT_EQ(launch_file_name("gog", "\xc3\xa9"), "gog-_C3_A9.cmd");
}

TEST(LaunchFiles, TheBatchFile)
{
    EXPECT_EQ(batch_launch_text("C:\\GOG Games\\A\\a.exe", "-x \"y z\"", "C:\\GOG Games\\A"),
              "@echo off\r\ncd /d \"C:\\GOG Games\\A\"\r\nstart \"\" \"C:\\GOG Games\\A\\a.exe\" -x \"y z\"\r\n");
    EXPECT_EQ(batch_launch_text("C:\\100%\\a.exe", "", "C:\\100%"),
              "@echo off\r\ncd /d \"C:\\100%%\"\r\nstart \"\" \"C:\\100%%\\a.exe\"\r\n")
        << "a percent sign is no variable";
    EXPECT_EQ(batch_launch_text("x://a\"&calc&\"b", "-n \"a & b\" & c|d\r\nline", ""),
              "@echo off\r\nstart \"\" \"x://a%%22&calc&%%22b\" -n \"a & b\" ^& c^|d  line\r\n")
        << "nothing read from a store's files breaks out of its place in the line";
}

}  // namespace
