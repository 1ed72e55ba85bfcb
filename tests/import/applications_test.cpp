// Desktop files found in data folders made here: IDs, the first file of an
// ID winning, what is skipped and why, and the tool made of each.
#include "import/applications.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// Creates an executable stub at the given place in the tree and returns the path from the write,
// so tests can compare it with a tool's validate_path.
std::string program(const TempTree& t, const std::string& relative)
{
    const std::string p = t.write(relative, "#!/bin/sh\n");
    // With no option given, permissions replaces the file's whole mode, leaving read, write and
    // execute for the owner alone.
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    return p;
}

// `more` lands in the same group after Exec, so it must be whole key lines, each with its own line
// feed.
std::string entry(const std::string& name, const std::string& exec, const std::string& more = "")
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + more;
}

// Sets PATH for the enclosing scope and puts the old state back in the destructor, which also runs
// when a failed ASSERT leaves the test early. `had` tells an unset PATH from an empty one.
struct PathVariable {
    std::string saved;
    bool had;
    explicit PathVariable(const std::string& value)
    {
        const char* old = std::getenv("PATH");
        had = old != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        saved = old ? old : "";
        setenv("PATH", value.c_str(), 1);
    }
    ~PathVariable()
    {
        if (had)
            setenv("PATH", saved.c_str(), 1);
        else
            unsetenv("PATH");
    }
};

// Fourteen files go in: four become tools, seven are skipped with a reason, and three leave no
// trace (the two lower files of a repeated ID and the .txt file).
TEST(Applications, ToolsFromTheDataFolders)
{
    TempTree t;
    const std::string editor = program(t, "bin/editor");
    const std::string viewer = program(t, "bin/viewer");
    program(t, "bin/x-terminal-emulator");
    // Lies outside PATH and has a space in its path, so it is found only through the quoted
    // absolute path in Exec; the expected command quotes it again for the shell.
    const std::string opt_tool = program(t, "opt/My Tool/run");
    const std::string home = t.mkdir("home/applications"), system = t.mkdir("system/applications");
    t.write("home/applications/editor.desktop", entry("Editor (mine)", "editor --mine %F"));
    t.write("system/applications/editor.desktop", entry("Editor", "editor"));            // same ID: lower
    // Hidden=true still claims the ID: the system's viewer.desktop gives neither a tool nor a
    // second "hidden".
    t.write("home/applications/viewer.desktop", "[Desktop Entry]\nType=Application\nName=V\nExec=viewer\nHidden=true\n");
    t.write("system/applications/viewer.desktop", entry("Viewer", "viewer"));            // hidden above
    t.write("system/applications/kde/viewer.desktop", entry("KDE viewer", "viewer %u"));  // ID kde-viewer
    t.write("system/applications/top.desktop", entry("Top", "editor", "Terminal=true\nPath=/tmp\n"));
    t.write("system/applications/mytool.desktop", entry("My Tool", "\"" + opt_tool + "\" --go"));
    t.write("system/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
    t.write("system/applications/nodisplay.desktop", entry("Helper", "editor", "NoDisplay=true\n"));
    t.write("system/applications/gnome-only.desktop", entry("Settings", "editor", "OnlyShowIn=GNOME;\n"));
    // Exec names a program that exists, so TryExec alone rules this one out; with missing.desktop
    // it makes the count of 2.
    t.write("system/applications/tryexec.desktop", entry("Absent", "editor", "TryExec=no-such-program\n"));
    t.write("system/applications/missing.desktop", entry("Missing", "no-such-program"));
    t.write("system/applications/badcode.desktop", entry("Bad", "editor %z"));
    t.write("system/applications/readme.txt", entry("Not a desktop file", "editor"));

    // PATH holds the tree's bin folder and nothing else, so programs installed on the host cannot
    // change the result.
    PathVariable path(t.path("bin"));
    Found found;
    // Earlier folders win, so home comes before system. The folder that does not exist must not
    // stop the search.
    find_desktop_applications({home, t.path("nowhere/applications"), system}, DesktopContext{"", "XFCE"}, found);
    // Keyed by name, so the order in which tools are found is not compared.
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

// Here bin has the program itself but no x-terminal-emulator, so the entry must be skipped rather
// than given a command that cannot run.
TEST(Applications, TerminalProgramsNeedATerminal)
{
    TempTree t;
    program(t, "bin/top");
    const std::string apps = t.mkdir("applications");
    t.write("applications/top.desktop", entry("Top", "top", "Terminal=true\n"));
    PathVariable path(t.path("bin"));
    Found found;
    find_desktop_applications({apps}, DesktopContext{}, found);
    EXPECT_TRUE(found.tools.empty());
    // ASSERT, because the next line indexes the first element.
    ASSERT_EQ(found.skipped.size(), 1u);
    EXPECT_EQ(found.skipped[0].reason, "needs a terminal, and x-terminal-emulator is missing");
}

TEST(Applications, FoldersOfTheSystem)
{
    struct Env {
        const char* name;
        std::string saved;
        bool had;
    };
    std::vector<Env> saved;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
        const char* v = std::getenv(name);
        saved.push_back({name, v ? v : "", v != nullptr});
    }
    setenv("HOME", "/home/u", 1);
    unsetenv("XDG_DATA_HOME");
    // Set but empty must act like unset: both standard system folders are expected.
    setenv("XDG_DATA_DIRS", "", 1);
    EXPECT_EQ(system_application_folders(), (std::vector<std::string>{"/home/u/.local/share/applications",
                                                                        "/usr/local/share/applications",
                                                                        "/usr/share/applications"}));
    setenv("XDG_DATA_HOME", "/data", 1);
    // The trailing colon makes an empty element, which must add no folder.
    setenv("XDG_DATA_DIRS", "/a:/var/lib/flatpak/exports/share:", 1);
    EXPECT_EQ(system_application_folders(),
              (std::vector<std::string>{"/data/applications", "/a/applications",
                                        "/var/lib/flatpak/exports/share/applications"}));
    // Reached even after a mismatch, since the checks above are EXPECT and do not return.
    for (const Env& e : saved)
        e.had ? setenv(e.name, e.saved.c_str(), 1) : unsetenv(e.name);
}

}  // namespace
