// Replacing the configuration: the new text lands whole, the old is kept,
// and a file changed meanwhile is left alone.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, gone with everything in it afterwards.
struct Folder {
    // The random number keeps test programs running at the same time out of each other's folder.
    fs::path root = fs::temp_directory_path() / ("zyl_files_test_" + std::to_string(std::random_device{}()));
    Folder() { fs::create_directories(root); }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string path(const std::string& name) const
    {
        // Goes through UTF-8 explicitly, because on Windows path::string() would use the system's
        // code page. read_whole converts back the same way.
        const std::u8string u = (root / name).u8string();
        return std::string(u.begin(), u.end());
    }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        // Binary mode keeps line ends as given, and the stream closes before the path is returned.
        std::ofstream(root / name, std::ios::binary) << bytes;
        return path(name);
    }
    size_t files() const
    {
        // Counts every entry in the folder, so a leftover temporary file or an unexpected backup
        // shows up in the total.
        return static_cast<size_t>(std::distance(fs::directory_iterator(root), fs::directory_iterator()));
    }
};

std::string read_whole(const std::string& path)
{
    std::ifstream in(fs::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ReplaceFile, ReplacesAndKeepsTheOldAsBackup)
{
    Folder t;
    const std::string path = t.write("config_zyl_run.json", "old");
    // The third argument is the content the caller expects to find; replacement goes ahead only
    // because it equals the file's.
    const std::string old = "old";
    OsError error;
    ASSERT_TRUE(platform_replace_file(path, "new text", &old, path + ".bak", error)) << error.text;
    EXPECT_EQ(read_whole(path), "new text");
    EXPECT_EQ(read_whole(path + ".bak"), "old");
    EXPECT_EQ(t.files(), 2u) << "no temporary file left";
}

TEST(ReplaceFile, LeavesAFileThatChangedMeanwhile)
{
    Folder t;
    const std::string path = t.write("config_zyl_run.json", "edited by the user");
    // Differs from what is on disk, as if someone had saved the file after it was read.
    const std::string read_earlier = "as read earlier";
    OsError error;
    EXPECT_FALSE(platform_replace_file(path, "new text", &read_earlier, path + ".bak", error));
    EXPECT_NE(error.text.find("changed"), std::string::npos) << error.text;
    EXPECT_EQ(read_whole(path), "edited by the user");
    EXPECT_EQ(t.files(), 1u) << "neither a backup nor a temporary file";
}

TEST(ReplaceFile, CreatesOnlyWhereNothingIs)
{
    Folder t;
    const std::string path = t.path("config_zyl_run.json");
    OsError error;
    // A null expected content means that no file may exist yet. The same call therefore fails the
    // second time and leaves "made" in place, with no backup.
    ASSERT_TRUE(platform_replace_file(path, "made", nullptr, path + ".bak", error)) << error.text;
    EXPECT_EQ(read_whole(path), "made");
    EXPECT_FALSE(platform_replace_file(path, "again", nullptr, path + ".bak", error));
    EXPECT_EQ(read_whole(path), "made");
    EXPECT_EQ(t.files(), 1u);
}

}  // namespace
