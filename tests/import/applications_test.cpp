// Desktop files found in data folders made here: IDs, the first file of an
// ID winning, what is skipped and why, and the tool made of each.
#include "import/applications.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// Makes a runnable file that holds a bare shebang line, enough for a lookup on PATH to succeed.
// The full path comes back so that a test can compare it with a tool's validate_path.
std::string program(const TempTree& t, const std::string& relative)
{
    return write_script(t, relative, "");
}

// The text in more lands in the same group after Exec, so it must be whole lines, each with its
// own newline. Nothing is escaped here: a path with a space has to arrive already quoted in exec.
std::string entry(const std::string& name, const std::string& exec, const std::string& more = "")
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + more;
}

// Each desktop file below ends as a tool or as one counted reason, except the two system files
// whose ID the home folder already took. Those leave no trace, and neither does readme.txt.
TEST(Applications, ToolsFromTheDataFolders)
{
    TempTree t;
    const std::string editor = program(t, "bin/editor");
    const std::string viewer = program(t, "bin/viewer");
    // The entry with Terminal=true becomes a tool only if this name is found on PATH. Its path is
    // not kept, because the expected command calls it by name.
    program(t, "bin/x-terminal-emulator");
    const std::string opt_tool = program(t, "opt/My Tool/run");
    const std::string home = t.mkdir("home/applications"), system = t.mkdir("system/applications");
    t.write("home/applications/editor.desktop", entry("Editor (mine)", "editor --mine %F"));
    t.write("system/applications/editor.desktop", entry("Editor", "editor"));            // same ID: lower
    t.write("home/applications/viewer.desktop", "[Desktop Entry]\nType=Application\nName=V\nExec=viewer\nHidden=true\n");
    t.write("system/applications/viewer.desktop", entry("Viewer", "viewer"));            // hidden above
    // The subfolder becomes part of the ID, so the hidden viewer.desktop in the home folder does
    // not cover this one. The %u has nothing to stand for and drops out of the command.
    t.write("system/applications/kde/viewer.desktop", entry("KDE viewer", "viewer %u"));  // ID kde-viewer
    t.write("system/applications/top.desktop", entry("Top", "editor", "Terminal=true\nPath=/tmp\n"));
    // The program lies outside PATH and has a space in its path. The double quotes of Exec keep it
    // one word, and the command made for the shell carries single quotes instead.
    t.write("system/applications/mytool.desktop", entry("My Tool", "\"" + opt_tool + "\" --go"));
    t.write("system/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
    t.write("system/applications/nodisplay.desktop", entry("Helper", "editor", "NoDisplay=true\n"));
    t.write("system/applications/gnome-only.desktop", entry("Settings", "editor", "OnlyShowIn=GNOME;\n"));
    // Exec names a program that is there, so the absent TryExec alone must rule this entry out. It
    // shares its reason with missing.desktop, which makes the count 2.
    t.write("system/applications/tryexec.desktop", entry("Absent", "editor", "TryExec=no-such-program\n"));
    t.write("system/applications/missing.desktop", entry("Missing", "no-such-program"));
    t.write("system/applications/badcode.desktop", entry("Bad", "editor %z"));
    t.write("system/applications/readme.txt", entry("Not a desktop file", "editor"));

    const std::string bin = t.path("bin");
    // With PATH cut down to the test's own folder, programs installed on the machine cannot change
    // the result.
    ScopedEnv path("PATH", bin.c_str());
    Found found;
    // The order of the folders is their rank: home comes before system. The folder in between does
    // not exist and must add no reason.
    find_desktop_applications({home, t.path("nowhere/applications"), system}, DesktopContext{"", "XFCE"}, found);
    // Keyed by name, so the order of discovery does not matter. The two editor files have
    // different names on purpose: if the lower one were read, "Editor" would show up as an extra
    // key.
    std::map<std::string, std::pair<std::string, std::string>> tools;
    for (const ToolEntry& tool : found.tools)
        tools[tool.name] = {tool.validate_path, tool.cmd};
    EXPECT_EQ(tools, (std::map<std::string, std::pair<std::string, std::string>>{
                         {"Editor (mine)", {editor, "editor --mine"}},
                         {"KDE viewer", {viewer, "viewer"}},
                         {"Top", {editor, "cd /tmp && exec x-terminal-emulator -e editor"}},
                         {"My Tool", {opt_tool, "'" + opt_tool + "' --go"}},
                     }));
    EXPECT_EQ(reason_counts(found), (std::map<std::string, int>{{"hidden", 1},
                                                    {"not an application", 1},
                                                    {"hidden from menus", 1},
                                                    {"not shown in this desktop", 1},
                                                    {"program not installed", 2},
                                                    {"Exec has an unknown field code %z", 1}}));
}

// Without x-terminal-emulator on PATH the entry is skipped with a reason, though its own program
// is installed.
TEST(Applications, TerminalProgramsNeedATerminal)
{
    TempTree t;
    program(t, "bin/top");
    const std::string apps = t.mkdir("applications");
    t.write("applications/top.desktop", entry("Top", "top", "Terminal=true\n"));
    const std::string bin = t.path("bin");
    ScopedEnv path("PATH", bin.c_str());
    Found found;
    find_desktop_applications({apps}, DesktopContext{}, found);
    EXPECT_TRUE(found.tools.empty());
    // Stops the test here if the list is empty, since the next line reads its first element.
    ASSERT_EQ(found.skipped.size(), 1u);
    EXPECT_EQ(found.skipped[0].reason, "needs a terminal, and x-terminal-emulator is missing");
}

TEST(Applications, FoldersOfTheSystem)
{
    // Only folders that exist are read: the system's own export folders
    // count where this machine has them.
    auto with_system_exports = [](std::vector<std::string> folders) {
        // These come last and in this order, after whatever the environment named.
        for (const char* f : {"/var/lib/flatpak/exports/share/applications", "/var/lib/snapd/desktop/applications"})
            if (std::filesystem::is_directory(f))
                folders.push_back(f);
        return folders;
    };
    TempTree t;
    const std::string home_apps = t.mkdir("home/.local/share/applications");
    const std::string user_exports = t.mkdir("home/.local/share/flatpak/exports/share/applications");
    const std::string a = t.mkdir("a/applications"), data = t.mkdir("data/applications");
    const std::string home = t.path("home");
    // A null pointer unsets the variable and "" sets it empty; both must lead to the default
    // folders. Naming both XDG variables here also has their old values put back at the end, after
    // the direct setenv calls below.
    ScopedEnv env({{"HOME", home.c_str()}, {"XDG_DATA_HOME", nullptr}, {"XDG_DATA_DIRS", ""}});  // the defaults
    std::vector<std::string> expected{home_apps};
    for (const char* f : {"/usr/local/share/applications", "/usr/share/applications"})
        if (std::filesystem::is_directory(f))
            expected.push_back(f);
    // The user's Flatpak exports rank after the /usr folders when XDG_DATA_DIRS does not name
    // them.
    expected.push_back(user_exports);
    EXPECT_EQ(system_application_folders(), with_system_exports(expected));
    // Flatpak's user exports named in XDG_DATA_DIRS (as its profile script
    // does) are read there, once; a folder that is missing is left out.
    setenv("XDG_DATA_DIRS", (t.path("a") + ":" + t.path("missing") + ":" + t.path("home/.local/share/flatpak/exports/share") + ":").c_str(), 1);
    // The exports folder now stands where XDG_DATA_DIRS puts it and is not added a second time.
    // The colon at the end leaves an empty part, which must give no folder.
    EXPECT_EQ(system_application_folders(), with_system_exports({home_apps, a, user_exports}));
    // XDG_DATA_HOME moves the user's folders, exports included.
    setenv("XDG_DATA_HOME", t.path("data").c_str(), 1);
    setenv("XDG_DATA_DIRS", t.path("a").c_str(), 1);
    // The folders under HOME still exist but are no longer listed, and the new data folder has no
    // Flatpak exports to add.
    EXPECT_EQ(system_application_folders(), with_system_exports({data, a}));
}

}  // namespace
