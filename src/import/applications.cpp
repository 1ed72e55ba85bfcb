#include "import/applications.h"

#include "import/desktop_entry.h"
#include "import/launch_file.h"
#include "import/walk.h"
#include "platform/files.h"
#include "platform/process.h"

#include <set>

namespace {

constexpr size_t max_desktop_file = size_t{1} << 20;

// The tool for one entry, or the reason it is passed over.
std::string make_tool(const DesktopEntry& e, const std::string& path, const DesktopContext& context,
                      const Found& found, ToolEntry& tool)
{
    if (e.type != "Application")
        return "not an application (" + (e.type.empty() ? std::string("no Type") : "Type=" + e.type) + ")";
    if (e.no_display)
        return "hidden from menus (NoDisplay)";
    if (!desktop_entry_shown_in(e, context.current_desktops))
        return "not shown in this desktop (OnlyShowIn/NotShowIn)";
    if (e.name.empty())
        return "no name";
    if (!e.try_exec.empty() && find_on_path(e.try_exec).empty())
        return "program not installed (TryExec)";
    std::vector<std::string> args;
    std::string error;
    if (!desktop_exec_arguments(e, path, args, error))
        return error;
    // A store's own shortcut of a game: found through that store already,
    // left behind by a game the store, read whole, no longer has, or of a
    // game imported before (its launch file is there).
    if (const std::string key = store_game_key(args); !key.empty()) {
        if (found.game_keys.count(key))
            return "same game found twice";
        if (found.stores_read_whole.count(key.substr(0, key.find(':'))))
            return "game no longer installed in its store";
        if (found.launch_file_games.count(key))
            return "same game found twice";
    }
    const std::string program = find_on_path(args.front());
    if (program.empty())
        return "program not installed";
    if (e.terminal) {
        if (find_on_path("x-terminal-emulator").empty())
            return "needs a terminal, and x-terminal-emulator is missing";
        args.insert(args.begin(), {"x-terminal-emulator", "-e"});
    }
    tool.name = e.name;
    tool.validate_path = program;
    tool.cmd = posix_command_line(args);
    if (!e.path.empty())  // the working folder the entry asks for
        tool.cmd = "cd " + posix_command_line({e.path}) + " && exec " + tool.cmd;
    return std::string();
}

}  // namespace

DesktopContext system_desktop_context()
{
    DesktopContext c;
    // A variable that is set but empty counts as unset, so the next one is tried.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (platform_env(var, c.locale) && !c.locale.empty())
            break;
    platform_env("XDG_CURRENT_DESKTOP", c.current_desktops);
    return c;
}

void find_desktop_applications(const std::vector<std::string>& folders, const DesktopContext& context, Found& found)
{
    std::set<std::string> ids;  // desktop-file IDs already decided
    for (const std::string& folder : folders) {
        if (platform_path_kind(folder) != PathKind::Dir)
            continue;  // most data folders have none
        walk_files(
            folder, found, [](const std::string&) { return true; },
            [&](const std::string& path, const std::string& relative) {
                if (!relative.ends_with(".desktop"))
                    return;
                std::string id = relative;
                for (char& c : id)
                    if (c == '/')
                        c = '-';
                if (!ids.insert(id).second)
                    return;  // an earlier folder's file of this ID wins, shown or not
                std::string bytes;
                OsError os;
                if (!platform_read_file(path, bytes, os, max_desktop_file)) {
                    found.skip("desktop file unreadable (" + os.text + ")", path);
                    return;
                }
                const DesktopEntry e = parse_desktop_entry(bytes, context.locale);
                if (!e.has_group) {
                    found.skip("desktop file unreadable (no [Desktop Entry] group)", path);
                    return;
                }
                if (e.hidden) {  // deleted by the user: hides the lower files of its ID too
                    found.skip("hidden (Hidden)", path);
                    return;
                }
                ToolEntry tool;
                const std::string why = make_tool(e, path, context, found, tool);
                if (!why.empty()) {
                    found.skip(why, path);
                    return;
                }
                found.tools.push_back(std::move(tool));
            });
    }
}

std::vector<std::string> system_application_folders()
{
    std::vector<std::string> folders;
    if (platform_windows_program_rules())
        return folders;
    std::string data_home, data_dirs, home;
    if (!platform_env("XDG_DATA_HOME", data_home) || data_home.empty()) {
        if (platform_env("HOME", home) && !home.empty())
            data_home = platform_join(home, ".local/share");
    }
    if (!data_home.empty())
        folders.push_back(platform_join(data_home, "applications"));
    if (!platform_env("XDG_DATA_DIRS", data_dirs) || data_dirs.empty())
        data_dirs = "/usr/local/share:/usr/share";
    for (const std::string& dir : split_nonempty(data_dirs, ':'))
        folders.push_back(platform_join(dir, "applications"));
    // Flatpak's and Snap's exports, often missing from XDG_DATA_DIRS; a folder
    // that is there already is read once, and each desktop-file ID once.
    if (!data_home.empty())
        folders.push_back(platform_join(data_home, "flatpak/exports/share/applications"));
    folders.push_back("/var/lib/flatpak/exports/share/applications");
    folders.push_back("/var/lib/snapd/desktop/applications");
    return existing_folders_once(folders);
}
