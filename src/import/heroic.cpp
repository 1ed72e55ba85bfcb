/*
 * Turns Heroic's installed lists into games started through launch files. Two parsers, one per
 * list format, fill the same HeroicGame records. find_heroic_games reads both lists from each
 * configuration folder, passes over the games it cannot start, and hands the rest to
 * add_launch_file_game with the address heroic_address builds. It also tracks, per runner, whether
 * the lists that exist could be read, because only then may a launch file without a game be
 * reported as stale.
 */
#include "import/heroic.h"

#include "import/gog.h"

#include "import/json_tree.h"
#include "import/launch_file.h"
#include "import/strings.h"
#include "import/walk.h"
#include "platform/files.h"
#include "platform/process.h"

#include <map>
#include <set>

namespace {

// A list of thousands of games is a few megabytes.
constexpr size_t max_store_list = size_t{32} << 20;

// Fields both lists share; false when the entry names no game or folder.
bool read_game(const JsonNode& entry, const std::string& id, const char* runner, HeroicGame& g)
{
    // The id and folder are checked before g is written, so a refused entry leaves it untouched. A
    // missing title or is_dlc refuses nothing: the title stays empty and dlc is false.
    const std::string* dir = json_string(entry, "install_path");
    if (id.empty() || !dir || dir->empty())
        return false;
    g.runner = runner;
    g.id = id;
    g.install_path = *dir;
    g.dlc = json_true(entry, "is_dlc");
    if (const std::string* title = json_string(entry, "title"))
        g.title = *title;
    return true;
}

// The last name of a folder path (either separator), for a game without a title.
std::string folder_name(const std::string& path)
{
    // Trailing separators go first, so that "/games/Foo/" and "/games/Foo" both end in the name
    // "Foo".
    std::string_view s(path);
    while (!s.empty() && (s.back() == '/' || s.back() == '\\'))
        s.remove_suffix(1);
    return file_stem(s, "");
}

}  // namespace

bool parse_legendary_installed(std::string_view bytes, std::vector<HeroicGame>& games, std::string& error)
{
    JsonNode root;
    if (!parse_json_object(bytes, root, error))
        return false;
    for (const auto& [key, entry] : root.members) {
        HeroicGame g;
        // The entry's own app_name wins over the key, which stands in only when app_name is absent
        // or no string. An app_name that is present but empty is not replaced, and read_game
        // refuses the entry.
        const std::string* app = json_string(entry, "app_name");
        if (read_game(entry, app ? *app : key, "legendary", g))
            games.push_back(std::move(g));
    }
    return true;
}

bool parse_heroic_gog_installed(std::string_view bytes, std::vector<HeroicGame>& games, std::string& error)
{
    JsonNode root;
    if (!parse_json_object(bytes, root, error))
        return false;
    // A missing list is a failure, while an empty array succeeds with no games. find_heroic_games
    // relies on the difference: a successful read lets launch files be taken as stale.
    const JsonNode* list = json_member(root, "installed");
    if (!list || list->kind != JsonNode::Kind::Array) {
        error = "no \"installed\" list";
        return false;
    }
    for (const auto& [ignored, entry] : list->members) {
        HeroicGame g;
        const std::string* id = json_string(entry, "appName");
        if (id && read_game(entry, *id, "gog", g))
            games.push_back(std::move(g));
    }
    return true;
}

std::string heroic_address(const HeroicGame& game)
{
    if (game.id.empty())
        return std::string();
    // The id goes into the address unescaped, so an '&' in it would start another parameter: "a&b"
    // yields no address at all. The runner is not checked here; the parsers set it to one of two
    // fixed words.
    for (char c : game.id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return std::string();
    return "heroic://launch?appName=" + game.id + "&runner=" + game.runner;
}

void find_heroic_games(const std::vector<std::string>& heroic_dirs, const std::string& launch_folder, Found& found)
{
    struct List {
        const char* relative;
        const char* runner;
        bool (*parse)(std::string_view, std::vector<HeroicGame>&, std::string&);
    };
    static const List lists[] = {{"legendaryConfig/legendary/installed.json", "legendary", parse_legendary_installed},
                                 {"gog_store/installed.json", "gog", parse_heroic_gog_installed}};
    // The native and the Flatpak Heroic may share games: each stem once. Per
    // runner, whether every list was read; the stems of the games installed.
    std::set<std::string> seen;
    // A runner starts as true and can only fall to false, so one unreadable list counts against it
    // even when another folder's list reads well.
    std::map<std::string, bool> read_whole{{"legendary", true}, {"gog", true}};
    std::set<std::string> installed;
    for (const std::string& dir : heroic_dirs) {
        for (const List& list : lists) {
            const std::string runner = list.runner;
            const std::string file = platform_join(dir, list.relative);
            std::string bytes, error;
            OsError os;
            if (!platform_read_file(file, bytes, os, max_store_list)) {
                // A list that is missing is no error, as that store may simply not be used in this
                // folder, and the runner still counts as read whole. Any other failure is reported
                // and holds back the stale check.
                if (platform_path_kind(file) != PathKind::Missing) {
                    found.skip("store list unreadable (" + os.text + ")", file);
                    read_whole[runner] = false;
                }
                continue;
            }
            std::vector<HeroicGame> games;
            if (!list.parse(bytes, games, error)) {
                found.skip("store list unreadable (" + error + ")", file);
                read_whole[runner] = false;
                continue;
            }
            for (HeroicGame& g : games) {
                const std::string what = (g.title.empty() ? g.id : g.title) + " (" + file + ")";
                if (g.dlc) {
                    found.skip("DLC", what);
                    continue;
                }
                if (platform_path_kind(g.install_path) != PathKind::Dir) {
                    found.skip("game folder missing", what);
                    continue;
                }
                const std::string store = "heroic-" + g.runner, stem = launch_file_stem(store, g.id);
                // Recorded before the checks for duplicates and odd ids: a game skipped there is
                // still installed, and its launch file must not be taken as stale. DLC and games
                // whose folder is missing never get this far.
                installed.insert(stem);
                // The store name holds the runner as well, so the same game in two folders is
                // caught here, while Epic and GOG entries are kept under separate stores.
                if (!seen.insert(stem).second) {
                    found.skip("same game found twice", what);
                    continue;
                }
                if (g.title.empty()) {  // GOG's list has none: the game's own .info, else its folder
                    const std::string info = platform_join(g.install_path, "goggame-" + g.id + ".info");
                    GogInfo gog;
                    // Reusing bytes and error is harmless, since the parsed games own their
                    // strings. A .info that is missing or broken is not reported; the folder's
                    // name serves instead.
                    if (platform_read_file(info, bytes, os, gog_info_max_bytes) && parse_gog_info(bytes, gog, error))
                        g.title = gog.name;
                    if (g.title.empty())
                        g.title = folder_name(g.install_path);
                }
                const std::string address = heroic_address(g);
                if (address.empty()) {
                    found.skip("store id with unexpected characters", what);
                    continue;
                }
                LaunchCommand command;
                command.address = address;
                add_launch_file_game(found, launch_folder, store, g.id, g.title, command, what);
            }
        }
    }
    // Without folders nothing was read, yet both runners still hold their initial true. Going on
    // would compare the launch files with an empty set and take them all as stale.
    if (heroic_dirs.empty())
        return;
    // Judged per runner: with a broken legendary list, GOG's launch files are still checked.
    for (const auto& [runner, whole] : read_whole)
        if (whole)
            find_stale_launch_files(launch_folder, "heroic-" + runner, installed, found);
    // The store as a whole needs both runners, so the same broken legendary list keeps "heroic"
    // out of this set.
    if (read_whole["legendary"] && read_whole["gog"])
        found.stores_read_whole.insert("heroic");
}

std::vector<std::string> system_heroic_dirs()
{
    if (platform_windows_program_rules())
        return {};
    std::vector<std::string> candidates;
    std::string config, home;
    const bool has_home = platform_env("HOME", home) && !home.empty();
    // An empty XDG_CONFIG_HOME counts as unset. The Flatpak's folder below hangs from HOME alone,
    // whatever XDG_CONFIG_HOME says.
    if ((!platform_env("XDG_CONFIG_HOME", config) || config.empty()) && has_home)
        config = platform_join(home, ".config");
    if (!config.empty())
        candidates.push_back(platform_join(config, "heroic"));
    if (has_home)
        candidates.push_back(platform_join(home, ".var/app/com.heroicgameslauncher.hgl/config/heroic"));
    return existing_folders_once(candidates);
}
