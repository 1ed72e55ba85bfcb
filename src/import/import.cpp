/*
 * Gathers games and tools from every source, weighs them against the configuration and words the
 * result. system_sources names the places to look; find_everything runs the finders one after
 * another over a single Found, which later finders can consult; plan_import sorts that into
 * additions, launch files to write or remove, and skips; describe_plan turns the plan into text.
 * The plan only lists the changes: plan_import carries none of them out.
 */
#include "import/import.h"

#include "import/applications.h"
#include "import/epic.h"
#include "import/heroic.h"
#include "import/launch_file.h"
#include "import/lutris.h"
#include "import/start_menu.h"
#include "import/steam.h"
#include "import/steam_shortcuts.h"
#include "import/store_apps.h"
#include "platform/files.h"
#include "platform/process.h"
#include "text/lower.h"
#include "text/utf8.h"

#include <map>
#include <set>

ImportSources system_sources()
{
    ImportSources s;
    s.steam = system_steam_dirs();
    s.start_menu = system_start_menus();
    s.applications = system_application_folders();
    s.desktop = system_desktops();
    s.epic = system_epic_dirs();
    s.gog = system_gog_games();
    s.ubisoft = system_ubisoft_installs();
    s.shell_apps = platform_windows_program_rules();
    s.heroic = system_heroic_dirs();
    s.lutris = system_lutris_dirs();
    // True because each list above comes from the system's own lookup; a caller that puts folders
    // of its own in their place must clear it. launch_dir is left empty here and has to be set
    // before find_everything.
    s.whole_system = true;
    return s;
}

Found find_everything(const ImportSources& sources)
{
    Found found;
    find_present_launch_files(sources.launch_dir, found);
    find_steam_games(sources.steam, found);
    find_steam_shortcuts(sources.steam, sources.launch_dir, found);
    find_epic_games(sources.epic, sources.launch_dir, found);
    find_gog_games(sources.gog, sources.launch_dir, found);
    find_ubisoft_games(sources.ubisoft, sources.launch_dir, found);
    find_heroic_games(sources.heroic, sources.launch_dir, found);
    find_lutris_games(sources.lutris, sources.launch_dir, found);
    find_start_menu_programs(sources.start_menu, sources.desktop, sources.launch_dir, found);
    if (sources.shell_apps) {
        std::vector<ShellApp> apps;
        OsError os;
        // A failure here becomes a skip with the system's reason, and the other sources are still
        // read.
        if (platform_shell_apps(apps, os))
            find_store_apps(apps, sources.launch_dir, found);
        else
            found.skip("Applications folder unreadable (" + os.text + ")", "shell:AppsFolder");
    }
    find_desktop_applications(sources.applications, system_desktop_context(), found);
    if (sources.whole_system) {
        // The Windows stores are read whole whenever the system is: a launch
        // file of theirs that no game found names any more is a game gone.
        std::set<std::string> installed;
        // Collected after the finders have run, so that a launch file added by any of them counts
        // as installed.
        for (const LaunchFile& f : found.launch_files)
            installed.insert(launch_file_stem_of(f.path));
        // "heroic" is not in this list because find_heroic_games makes its own check per runner,
        // holding back where a list could not be read.
        for (const char* store : {"steam", "epic", "gog", "uplay", "xbox"})
            find_stale_launch_files(sources.launch_dir, store, installed, found);
    } else {
        // Finders such as find_heroic_games fill these without knowing whether their folders are
        // all there are. With only some folders read, a game not found may still be installed, so
        // their verdicts are dropped.
        found.stale_launch_files.clear();
        found.stores_read_whole.clear();
    }
    return found;
}

ImportPlan plan_import(const Found& found, const Config& existing, bool fold_case, const std::string& steam_client)
{
    ImportPlan plan;
    plan.skipped = found.skipped;
    // Folding serves comparison only; the entries added keep their texts as written.
    auto key = [&](const std::string& s) { return fold_case ? utf8_lower(s) : s; };

    // A game is its Steam id, or else its path (a launch file of ours).
    auto game_key = [&](const GameEntry& g) {
        // The prefixes keep the two kinds apart: appid "440" becomes "steam 440" and can never
        // equal a path of the same text, "path 440".
        return g.steam_appid ? "steam " + *g.steam_appid : "path " + key(g.path.value_or(std::string()));
    };
    // games, cmds and paths hold what the configuration has, new_games and, further down, new_cmds
    // what this run has added. Keeping them apart lets the skip reason tell the two cases apart.
    std::set<std::string> games, new_games, cmds, paths;
    for (const GameEntry& g : existing.run_items.games)
        games.insert(game_key(g));
    for (const ToolEntry& t : existing.run_items.tools) {
        cmds.insert(key(t.cmd));
        paths.insert(key(t.validate_path));
    }

    for (const GameEntry& g : found.games) {
        const std::string id = game_key(g);
        if (!utf8_valid(g.name) || !utf8_valid(id)) {
            plan.skipped.push_back({"name is not valid UTF-8", id});
            continue;
        }
        // The first launch file whose path equals the game's exactly, without folding; a game with
        // a Steam id gets none. The pointer stays valid because found is not changed here.
        const LaunchFile* file = nullptr;
        if (!g.steam_appid && g.path)
            for (const LaunchFile& f : found.launch_files)
                if (f.path == *g.path && !file)
                    file = &f;
        if (games.count(id)) {
            plan.skipped.push_back({"already in the configuration", g.name});
            std::string now;
            OsError os;
            // The limit is one byte above the wanted size, so a longer file cannot pass for the
            // right one: for 200 bytes up to 201 are asked for. A file that is missing, unreadable
            // or different is queued to be written again, though the game itself is skipped.
            if (file && !(platform_read_file(file->path, now, os, file->bytes.size() + 1) && now == file->bytes))
                plan.launch_files_again.push_back(*file);
            continue;
        }
        // A second find of the same game stops here, before its launch file could be queued twice.
        if (!new_games.insert(id).second) {
            plan.skipped.push_back({"same game found twice", g.name});
            continue;
        }
        plan.additions.games.push_back(g);
        if (file)
            plan.launch_files.push_back(*file);
    }
    std::set<std::string> new_cmds;
    for (const ToolEntry& t : found.tools) {
        if (!utf8_valid(t.name) || !utf8_valid(t.cmd) || !utf8_valid(t.validate_path)) {
            plan.skipped.push_back({"name is not valid UTF-8", t.validate_path});
            continue;
        }
        // Either match is enough: a tool whose command differs is still known when the
        // configuration already validates the same path.
        if (cmds.count(key(t.cmd)) || paths.count(key(t.validate_path))) {
            plan.skipped.push_back({"already in the configuration", t.name});
            continue;
        }
        if (!new_cmds.insert(key(t.cmd)).second) {
            plan.skipped.push_back({"same program found twice", t.name});
            continue;
        }
        plan.additions.tools.push_back(t);
    }
    plan.stale_launch_files = found.stale_launch_files;
    // Only a configured path that is missing is replaced. One that exists stays, even when it
    // differs from the client found, and additions.steam is then left unset.
    if (!steam_client.empty() && steam_client != existing.settings.paths.steam &&
        platform_path_kind(existing.settings.paths.steam) == PathKind::Missing)
        plan.additions.steam = steam_client;
    return plan;
}

std::string describe_plan(const ImportPlan& plan, bool verbose)
{
    std::string out;
    const ConfigAdditions& a = plan.additions;
    out += "Games (" + std::to_string(a.games.size()) + "):\n";
    // A game is shown by its Steam id or, without one, by its path, which must then be set.
    for (const GameEntry& g : a.games)
        out += "  " + g.name + (g.steam_appid ? "  [Steam app " + *g.steam_appid + "]\n" : "  [" + *g.path + "]\n");
    out += "Tools (" + std::to_string(a.tools.size()) + "):\n";
    for (const ToolEntry& t : a.tools)
        out += "  " + t.name + "  [" + t.cmd + "]\n";
    if (a.steam)
        out += "Steam client (settings.paths.steam): " + *a.steam + "\n";
    if (!plan.launch_files_again.empty())
        out += "Launch files made again for games already in the file (" +
               std::to_string(plan.launch_files_again.size()) + ")\n";
    if (!plan.stale_launch_files.empty()) {
        out += "Launch files of games no longer installed, to be removed (" +
               std::to_string(plan.stale_launch_files.size()) + "):\n";
        for (const std::string& f : plan.stale_launch_files)
            out += "  " + f + "\n";
    }
    // The map puts the reasons in alphabetical order, while the items under each keep the order
    // they were skipped in. Three DLC skips give the line "3 DLC", followed by their names when
    // verbose.
    std::map<std::string, size_t> counts;
    for (const SkippedItem& s : plan.skipped)
        ++counts[s.reason];
    out += "Skipped (" + std::to_string(plan.skipped.size()) + ")" + (plan.skipped.empty() ? "\n" : ":\n");
    for (const auto& [reason, n] : counts) {
        out += "  " + std::to_string(n) + " " + reason + "\n";
        if (verbose)
            for (const SkippedItem& s : plan.skipped)
                if (s.reason == reason)
                    out += "      " + s.what + "\n";
    }
    return out;
}
