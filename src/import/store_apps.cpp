/*
 * Sorts the shell's app list into games and tools, giving a skip reason for each entry that
 * becomes neither. An entry must pass the package, name and folder checks before its id is
 * remembered, and the config file in its folder then decides which of the two it is.
 */
#include "import/store_apps.h"

#include "import/launch_file.h"
#include "platform/files.h"

#include <set>

std::string store_app_command(const std::string& aumid)
{
    return "explorer.exe shell:AppsFolder\\" + aumid;
}

void find_store_apps(const std::vector<ShellApp>& apps, const std::string& launch_dir, Found& found)
{
    std::set<std::string> seen;
    for (const ShellApp& app : apps) {
        const std::string what = app.name + " (" + app.aumid + ")";
        // A packaged app's id is PackageFamilyName!AppId; a desktop program's
        // is a path or a name of its own, and it has no package folder.
        if (app.aumid.find('!') == std::string::npos || app.install_path.empty()) {
            found.skip("desktop program (found through the Start menu)", what);
            continue;
        }
        if (app.name.empty() || platform_path_kind(app.install_path) != PathKind::Dir) {
            found.skip(app.name.empty() ? "app without a name" : "app folder missing", what);
            continue;
        }
        // Recorded only after the checks above, so an entry skipped for a missing folder does not
        // block a later, usable one with the same id.
        if (!seen.insert(app.aumid).second) {
            found.skip("same app listed twice", what);
            continue;
        }
        if (platform_path_kind(platform_join(app.install_path, "MicrosoftGame.config")) == PathKind::File) {
            LaunchCommand command;
            command.program = "explorer.exe";
            // The same start as store_app_command gives, but with program and arguments kept apart
            // for the launch file.
            command.arguments = "shell:AppsFolder\\" + app.aumid;
            command.working_dir = app.install_path;
            add_launch_file_game(found, launch_dir, "xbox", app.aumid, app.name, command, what);
            continue;
        }
        ToolEntry tool;
        tool.name = app.name;
        tool.validate_path = app.install_path;
        tool.cmd = store_app_command(app.aumid);
        found.tools.push_back(std::move(tool));
    }
}
