// Replacing the configuration: the new text lands whole, the old is kept,
// and a file changed meanwhile is left alone.
#include "platform/files.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Counts the entries directly in the root, so a leftover temporary file or an unwanted backup
// shows up as one too many.
size_t files_in(const TempTree& t)
{
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(t.root); it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}

TEST(ReplaceFile, ReplacesAndKeepsTheOldAsBackup)
{
    TempTree t;
    const std::string path = t.write("config_zyl_run.json", "old");
    const std::string old = "old";
    OsError error;
    // The third argument is what the caller believes the file holds now; the replacement goes
    // ahead because that matches the disk.
    ASSERT_TRUE(platform_replace_file(path, "new text", &old, path + ".bak", error)) << error.text;
    EXPECT_EQ(read_whole(path), "new text");
    EXPECT_EQ(read_whole(path + ".bak"), "old");
    EXPECT_EQ(files_in(t), 2u) << "no temporary file left";
}

TEST(ReplaceFile, LeavesAFileThatChangedMeanwhile)
{
    TempTree t;
    const std::string path = t.write("config_zyl_run.json", "edited by the user");
    const std::string read_earlier = "as read earlier";
    OsError error;
    // The text on disk differs from the text read earlier, so the call must refuse before it
    // touches anything.
    EXPECT_FALSE(platform_replace_file(path, "new text", &read_earlier, path + ".bak", error));
    EXPECT_NE(error.text.find("changed"), std::string::npos) << error.text;
    EXPECT_EQ(read_whole(path), "edited by the user");
    EXPECT_EQ(files_in(t), 1u) << "neither a backup nor a temporary file";
}

TEST(ReplaceFile, CreatesOnlyWhereNothingIs)
{
    TempTree t;
    const std::string path = t.path("config_zyl_run.json");
    OsError error;
    // A null expectation means that no file may be there yet. The first call therefore creates it,
    // and the same call again must fail and leave "made" in place.
    ASSERT_TRUE(platform_replace_file(path, "made", nullptr, path + ".bak", error)) << error.text;
    EXPECT_EQ(read_whole(path), "made");
    EXPECT_FALSE(platform_replace_file(path, "again", nullptr, path + ".bak", error));
    EXPECT_EQ(read_whole(path), "made");
    EXPECT_EQ(files_in(t), 1u);
}

}  // namespace
