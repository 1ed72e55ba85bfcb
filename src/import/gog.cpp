/*
 * Merges two accounts of each GOG game: the registry record gives the folder and a first choice of
 * program, and the goggame-<id>.info file in that folder replaces program, working folder and
 * arguments when its primary task starts a file. system_gog_games collects the records and
 * find_gog_games tests them, calling parse_gog_info on the way. A missing or unreadable .info file
 * is no obstacle: the registry's values are then used, provided that the program exists.
 */
#include "import/gog.h"

#include "import/json_tree.h"
#include "import/launch_file.h"
#include "import/strings.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// The .info's '/' as the system writes it (on Windows '\\'), for the paths joined below.
std::string windows_separators(std::string s)
{
    if (platform_windows_program_rules())
        for (char& c : s)
            if (c == '/')
                c = '\\';
    return s;
}

// An empty relative path means the root itself, so a task without a workingDir runs in the game
// folder.
std::string joined(const std::string& root, const std::string& relative)
{
    return relative.empty() ? root : platform_join(root, windows_separators(relative));
}

}  // namespace

// Any JSON object is accepted, and what its ids and tasks mean is left to find_gog_games. Tasks
// are appended, so info must come in fresh.
bool parse_gog_info(std::string_view bytes, GogInfo& info, std::string& error)
{
    JsonNode root;
    if (!parse_json_object(bytes, root, error))
        return false;
    info.game_id = json_text(root, "gameId");
    info.root_game_id = json_text(root, "rootGameId");
    info.name = json_text(root, "name");
    if (const JsonNode* tasks = json_member(root, "playTasks"); tasks && tasks->kind == JsonNode::Kind::Array)
        for (const JsonMember& t : tasks->members) {
            // An item that is no object is passed over, without failing the whole file.
            if (t.value.kind != JsonNode::Kind::Object)
                continue;
            GogPlayTask task;
            task.primary = json_true(t.value, "isPrimary");
            task.type = json_text(t.value, "type");
            task.path = json_text(t.value, "path");
            task.working_dir = json_text(t.value, "workingDir");
            task.arguments = json_text(t.value, "arguments");
            info.play_tasks.push_back(std::move(task));
        }
    return true;
}

void find_gog_games(const std::vector<GogRegistryGame>& games, const std::string& launch_dir, Found& found)
{
    for (const GogRegistryGame& g : games) {
        const std::string what = (g.name.empty() ? g.id : g.name) + " (GOG " + g.id + ")";
        if (!g.depends_on.empty()) {
            found.skip("DLC", what);
            continue;
        }
        const std::string root = windows_separators(g.path);
        if (root.empty() || platform_path_kind(root) != PathKind::Dir) {
            found.skip("game folder missing", what);
            continue;
        }
        // The registry's exe is used as a path of its own, while a task's path below is joined to
        // root.
        std::string name = g.name, exe = windows_separators(g.exe), args = g.launch_param;
        std::string working = g.working_dir.empty() ? root : windows_separators(g.working_dir);
        const std::string info_file = platform_join(root, "goggame-" + g.id + ".info");
        std::string bytes, error;
        OsError os;
        if (platform_read_file(info_file, bytes, os, gog_info_max_bytes)) {
            GogInfo info;
            if (!parse_gog_info(bytes, info, error)) {
                found.skip("game file unreadable (" + error + ")", info_file);
            } else {
                const GogPlayTask* primary = nullptr;
                // The first task marked primary wins, and later ones are ignored.
                for (const GogPlayTask& t : info.play_tasks)
                    if (t.primary && !primary)
                        primary = &t;
                // Without a primary task there is nothing to start, and a rootGameId other than
                // the gameId points to another game: id 2 with root 1 is DLC, id 1 with root 1 is
                // the game. An empty rootGameId passes.
                if (!primary || (!info.root_game_id.empty() && info.root_game_id != info.game_id)) {
                    found.skip("DLC", what);
                    continue;
                }
                // All three are replaced together, so the registry's arguments are never passed to
                // the task's program. A primary task of another type leaves the registry's values
                // in force.
                if (primary->type == "FileTask" && !primary->path.empty()) {
                    exe = joined(root, primary->path);
                    working = joined(root, primary->working_dir);
                    args = primary->arguments;
                }
                if (name.empty())
                    name = info.name;
            }
        } else if (platform_path_kind(info_file) != PathKind::Missing) {
            found.skip("game file unreadable (" + os.text + ")", info_file);
        }
        // Reached when neither the registry nor the .info file gave a name, so one is made from
        // the folder's path.
        if (name.empty())
            name = file_stem(root, "");
        // Tested only after the .info file was read, so an outdated registry exe does no harm when
        // a task names the program. If the task's own program is missing, the game is skipped,
        // with no return to the registry's exe.
        if (exe.empty() || platform_path_kind(exe) != PathKind::File) {
            found.skip("game program missing", what + " -> " + exe);
            continue;
        }
        found.game_keys.insert(program_game_key(exe));
        LaunchCommand command;
        command.program = exe;
        command.arguments = args;
        command.working_dir = working;
        add_launch_file_game(found, launch_dir, "gog", g.id, name, command, what);
    }
}

std::vector<GogRegistryGame> system_gog_games()
{
    std::vector<GogRegistryGame> games;
    static const std::string key = "SOFTWARE\\WOW6432Node\\GOG.com\\Games";
    std::vector<std::string> ids;
    // If the key can't be listed, the result is an empty list and no error: this system then
    // counts as having no GOG games.
    if (!platform_registry_subkeys("HKLM", key, ids))
        return games;
    for (const std::string& id : ids) {
        const std::string sub = key + "\\" + id;
        GogRegistryGame g;
        g.id = id;
        // The results of these reads aren't checked here: find_gog_games decides whether the
        // values are enough for an entry.
        platform_registry_string("HKLM", sub, "gameName", g.name);
        platform_registry_string("HKLM", sub, "path", g.path);
        platform_registry_string("HKLM", sub, "exe", g.exe);
        platform_registry_string("HKLM", sub, "workingDir", g.working_dir);
        platform_registry_string("HKLM", sub, "launchParam", g.launch_param);
        platform_registry_string("HKLM", sub, "dependsOn", g.depends_on);
        games.push_back(std::move(g));
    }
    return games;
}
