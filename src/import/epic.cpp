/*
 * Turns Epic's manifests into launch file entries by a chain of tests: a manifest must parse, get
 * no reason from epic_skip_reason, have its folder on disk and agree with the list of installs.
 * The first test that fails records the skip and moves on to the next manifest, so one bad file or
 * folder doesn't stop the rest. Results and skips gather in the caller's Found. The games are
 * started by address, so the program file named in a manifest serves only as a key for recognizing
 * the game elsewhere.
 */
#include "import/epic.h"

#include "import/json_tree.h"
#include "import/launch_file.h"
#include "import/walk.h"
#include "platform/files.h"
#include "platform/process.h"

#include <algorithm>

namespace {

// A manifest is a few kilobytes; the list of installs a few per game.
constexpr size_t max_epic_file = size_t{4} << 20;

bool has(const std::vector<std::string>& list, std::string_view item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// An id as one component of an address: unreserved bytes as they are.
std::string url_component(std::string_view s)
{
    return escape_bytes(s, "-._~", '%');
}

// Compares text, without asking the disk. Both arguments are copies, so they can be brought to one
// form: C:/Games/Foo/ and c:\games\foo are equal. Letters outside ASCII must match exactly.
bool same_folder(std::string a, std::string b)
{
    for (std::string* s : {&a, &b}) {
        for (char& c : *s)
            c = c == '/' ? '\\' : ascii_lower(c);
        while (!s->empty() && s->back() == '\\')
            s->pop_back();
    }
    return a == b;
}

}  // namespace

// Categories are appended, so m must come in fresh, as find_epic_games does with a new one for
// each file. The fields are filled before the required ones are tested, so m may be partly set
// after a false return.
bool parse_epic_manifest(std::string_view bytes, EpicManifest& m, std::string& error)
{
    JsonNode root;
    if (!parse_json_object(bytes, root, error))
        return false;
    m.app_name = json_text(root, "AppName");
    m.display_name = json_text(root, "DisplayName");
    m.install_location = json_text(root, "InstallLocation");
    m.launch_executable = json_text(root, "LaunchExecutable");
    m.catalog_namespace = json_text(root, "CatalogNamespace");
    m.catalog_item_id = json_text(root, "CatalogItemId");
    m.main_game_app_name = json_text(root, "MainGameAppName");
    m.incomplete = json_true(root, "bIsIncompleteInstall");
    // A missing or malformed AppCategories is no error: the list just stays empty, and
    // epic_skip_reason then goes by the other fields.
    if (const JsonNode* categories = json_member(root, "AppCategories"); categories && categories->kind == JsonNode::Kind::Array)
        for (const JsonMember& c : categories->members)
            if (c.value.kind == JsonNode::Kind::String && !c.value.text.empty())
                m.categories.push_back(c.value.text);
    // Both are needed later: the AppName for the address and the InstallLocation for the folder
    // tests. If both are missing, the AppName is the one reported.
    if (m.app_name.empty() || m.install_location.empty()) {
        error = m.app_name.empty() ? "no AppName" : "no InstallLocation";
        return false;
    }
    return true;
}

// The order decides which reason is given: an unfinished add-on counts as DLC, and an unfinished
// plugin as "engine or plugin".
std::string epic_skip_reason(const EpicManifest& m)
{
    if (has(m.categories, "plugins") || has(m.categories, "plugins/engine") || has(m.categories, "engines"))
        return "engine or plugin";
    if ((!m.main_game_app_name.empty() && m.main_game_app_name != m.app_name) ||
        (has(m.categories, "addons") && !has(m.categories, "addons/launchable")))
        return "DLC";
    if (m.incomplete)
        return "not fully installed";
    return std::string();
}

// With both catalog ids the address has three parts: ns, item and app give ns%3Aitem%3Aapp. If
// either is missing, the AppName stands alone. Each part is escaped before joining, so the % of
// the encoded colons isn't escaped again.
std::string epic_launch_url(const EpicManifest& m)
{
    std::string id = url_component(m.app_name);
    if (!m.catalog_namespace.empty() && !m.catalog_item_id.empty())
        id = url_component(m.catalog_namespace) + "%3A" + url_component(m.catalog_item_id) + "%3A" + id;
    return "com.epicgames.launcher://apps/" + id + "?action=launch&silent=true";
}

// Appends to installs and leaves out items without an AppName. An object without an
// InstallationList is still a success with no pairs, and find_epic_games then finds none of its
// manifests listed.
bool parse_epic_installed_list(std::string_view bytes, std::vector<std::pair<std::string, std::string>>& installs,
                               std::string& error)
{
    JsonNode root;
    if (!parse_json_object(bytes, root, error))
        return false;
    if (const JsonNode* list = json_member(root, "InstallationList"); list && list->kind == JsonNode::Kind::Array)
        for (const JsonMember& install : list->members)
            if (std::string app = json_text(install.value, "AppName"); !app.empty())
                installs.emplace_back(std::move(app), json_text(install.value, "InstallLocation"));
    return true;
}

void find_epic_games(const std::vector<std::string>& manifest_dirs, const std::string& launch_dir, Found& found)
{
    const bool foreign_paths = !platform_windows_program_rules();
    for (const std::string& dir : manifest_dirs) {
        std::vector<DirEntry> entries;
        OsError os;
        if (!platform_list_dir(dir, entries, os)) {
            found.skip("folder unreadable (" + os.text + ")", dir);
            continue;
        }
        // The launcher's own list, where it can be read: a manifest it does
        // not list is left over from an install it forgot.
        const std::string list_file = platform_join(
            platform_join(platform_dir_name(platform_dir_name(platform_dir_name(dir))), "UnrealEngineLauncher"),
            "LauncherInstalled.dat");
        std::vector<std::pair<std::string, std::string>> installs;
        // Stays false when the list is missing or can't be read, so that a broken list lets games
        // through instead of hiding them all.
        bool cross_check = false;
        std::string bytes, error;
        if (platform_read_file(list_file, bytes, os, max_epic_file)) {
            cross_check = parse_epic_installed_list(bytes, installs, error);
            if (!cross_check)
                found.skip("list of installs unreadable (" + error + ")", list_file);
        } else if (platform_path_kind(list_file) != PathKind::Missing) {
            // A missing list is passed over in silence. Only one that is there but can't be read
            // is worth reporting.
            found.skip("list of installs unreadable (" + os.text + ")", list_file);
        }
        sort_entries(entries);
        for (const DirEntry& e : entries) {
            if (e.kind != PathKind::File || !ends_with_ignoring_ascii_case(e.name, ".item"))
                continue;
            const std::string file = platform_join(dir, e.name);
            EpicManifest m;
            if (!platform_read_file(file, bytes, os, max_epic_file)) {
                found.skip("manifest unreadable (" + os.text + ")", file);
                continue;
            }
            if (!parse_epic_manifest(bytes, m, error)) {
                found.skip("manifest unreadable (" + error + ")", file);
                continue;
            }
            const std::string name = m.display_name.empty() ? m.app_name : m.display_name;
            const std::string what = name + " (" + file + ")";
            if (const std::string why = epic_skip_reason(m); !why.empty()) {
                found.skip(why, what);
                continue;
            }
            // Under other systems a Windows path in a manifest can't be looked up on this disk, so
            // both folder tests are left out for it. The list of installs still applies.
            if (!(foreign_paths && looks_like_windows_path(m.install_location))) {
                if (platform_path_kind(m.install_location) != PathKind::Dir) {
                    found.skip("game folder missing", what);
                    continue;
                }
                if (platform_path_kind(platform_join(platform_join(m.install_location, ".egstore"), "bps")) !=
                    PathKind::Missing) {
                    found.skip("not fully installed", what);
                    continue;
                }
            }
            // Name and folder must match in the same item. A manifest for D:\Old\Foo is turned
            // away when the list has that AppName only under D:\New\Foo.
            if (cross_check && std::none_of(installs.begin(), installs.end(), [&](const auto& i) {
                    return i.first == m.app_name && same_folder(i.second, m.install_location);
                })) {
                found.skip("not in the launcher's list of installs", what);
                continue;
            }
            // Without a LaunchExecutable the key would be made from the folder alone, so none is
            // recorded. The game is still added, since the address is enough to start it.
            if (!m.launch_executable.empty())
                found.game_keys.insert(program_game_key(platform_join(m.install_location, m.launch_executable)));
            LaunchCommand command;
            command.address = epic_launch_url(m);
            add_launch_file_game(found, launch_dir, "epic", m.app_name, name, command, what);
        }
    }
}

std::vector<std::string> system_epic_dirs()
{
    std::vector<std::string> dirs;
    if (!platform_windows_program_rules())
        return dirs;
    std::string data;
    // %ProgramData% is tried only when the registry has no value. If the registry names a folder
    // that doesn't exist, the result is empty, with no second try.
    if (platform_registry_string("HKLM", "SOFTWARE\\WOW6432Node\\Epic Games\\EpicGamesLauncher", "AppDataPath", data))
        dirs.push_back(platform_join(data, "Manifests"));
    else if (platform_env("ProgramData", data))
        dirs.push_back(platform_join(data, "Epic\\EpicGamesLauncher\\Data\\Manifests"));
    if (!dirs.empty() && platform_path_kind(dirs[0]) != PathKind::Dir)
        dirs.clear();  // no Epic here
    return dirs;
}
