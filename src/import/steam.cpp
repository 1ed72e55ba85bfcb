/*
 * Finds the installed Steam games and the Steam client that starts them. find_steam_games gathers
 * the library folders, each Steam folder itself and those in its libraryfolders.vdf, then reads
 * the appmanifest files in each library and adds a game, by name and appid, for each one that
 * passes its tests; what is turned away is noted in Found, apart from repeated libraries.
 * parse_library_folders and parse_app_manifest work on bytes alone and leave the disk to their
 * caller. system_steam_dirs lists the usual install places, and find_steam_client picks the
 * program for such a list, with a way of its own for Steam under Flatpak.
 */
#include "import/steam.h"

#include "import/keyvalues.h"
#include "import/strings.h"
#include "import/walk.h"
#include "platform/files.h"
#include "platform/process.h"

#include <set>

namespace {

// The steamworks redistributables: installed beside games, started by none.
constexpr std::string_view redistributables_appid = "228980";

// Steam under Flatpak: its folders live in the application's own home.
constexpr std::string_view flatpak_steam_home = "/.var/app/com.valvesoftware.Steam";
// Also the file name of the launcher that Flatpak exports, which find_steam_client looks for.
constexpr std::string_view flatpak_steam_id = "com.valvesoftware.Steam";

// Manifests are a few hundred bytes; anything near this is no manifest.
constexpr size_t max_steam_file = size_t{4} << 20;

// The file's top block of that name (any letter case), or null with the reason.
const KvNode* top_block(const KvResult& kv, std::string_view name, std::string& error)
{
    if (!kv.ok) {
        error = kv.error;
        return nullptr;
    }
    const KvNode* root = kv_find(kv.nodes, name);
    // A plain value of that name is refused like a missing one, because the callers go straight to
    // the node's children.
    if (!root || !root->is_block)
        error = "no \"" + std::string(name) + "\" block";
    return root && root->is_block ? root : nullptr;
}

// The user's home folder of a Steam folder inside the Flatpak's, or empty.
std::string flatpak_home_of(const std::string& steam)
{
    // "/home/u/.var/app/com.valvesoftware.Steam/data/Steam" gives "/home/u". A match at 0 has no
    // home before it and counts as none, so an empty result means "not a Flatpak Steam" to both
    // callers.
    const size_t at = steam.find(flatpak_steam_home);
    return at == std::string::npos || at == 0 ? std::string() : steam.substr(0, at);
}

// A library as the Flatpak Steam wrote it: the sandbox sees the
// application's home at the user's, so "<home>/.local/share/Steam" is
// "<home>/.var/app/com.valvesoftware.Steam/.local/share/Steam" outside.
std::string outside_path(const std::string& steam, const std::string& library)
{
    const std::string home = flatpak_home_of(steam);
    // The "/" after home keeps "/home/ab/Games" from passing as a path below "/home/a". A path
    // already inside the application's home is left alone, or the prefix would be put in twice.
    if (home.empty() || !library.starts_with(home + "/") || library.starts_with(home + std::string(flatpak_steam_home)))
        return library;
    const std::string mapped = home + std::string(flatpak_steam_home) + library.substr(home.size());
    // The mapped path is used only when that folder exists; a library outside the sandbox's own
    // home keeps the path as Steam wrote it.
    return platform_path_kind(mapped) == PathKind::Dir ? mapped : library;
}

}  // namespace

// Takes both shapes an entry can have: "1" "/games/lib", where the value is the path, and "1" {
// "path" "/games/lib" }. Only keys made of digits are libraries, and a block without a path adds
// nothing. Paths are appended, so what the caller already holds stays, and a failure leaves the
// list as it was.
bool parse_library_folders(std::string_view bytes, std::vector<std::string>& paths, std::string& error)
{
    const KvResult kv = parse_keyvalues(bytes);
    const KvNode* root = top_block(kv, "libraryfolders", error);
    if (!root)
        return false;
    for (const KvNode& n : root->children) {
        if (!all_digits(n.key))
            continue;  // TimeNextStatsReport, ContentStatsID, ...
        if (!n.is_block) {
            paths.push_back(n.value);
        } else if (const std::string* p = kv_value(n.children, "path")) {
            paths.push_back(*p);
        }
    }
    return true;
}

// Fills `m` only after the appid and name have passed, so a failure leaves it untouched. The name
// falls back to the one in the UserConfig block. A missing installdir is no error here: it becomes
// empty, and find_steam_games turns the game away for it.
bool parse_app_manifest(std::string_view bytes, SteamManifest& m, std::string& error)
{
    const KvResult kv = parse_keyvalues(bytes);
    const KvNode* state = top_block(kv, "AppState", error);
    if (!state)
        return false;
    const std::vector<KvNode>& f = state->children;
    const std::string* appid = kv_value(f, "appid");
    const std::string* name = kv_value(f, "name");
    if (!name)
        if (const KvNode* user = kv_find(f, "UserConfig"); user && user->is_block)
            name = kv_value(user->children, "name");
    const std::string* dir = kv_value(f, "installdir");
    const std::string* flags = kv_value(f, "StateFlags");
    if (!appid || !all_digits(*appid)) {
        error = "no appid";
        return false;
    }
    if (!name || name->empty()) {
        error = "no name";
        return false;
    }
    m.appid = *appid;
    m.name = *name;
    m.installdir = dir ? *dir : std::string();
    // Fewer than ten digits means at most 999999999, which fits even a 32-bit unsigned long, so
    // std::stoul cannot throw for range. Missing, longer or non-numeric flags give 0, which
    // find_steam_games takes as not fully installed.
    m.state_flags = flags && all_digits(*flags) && flags->size() < 10 ? std::stoul(*flags) : 0;
    return true;
}

void find_steam_games(const std::vector<std::string>& steam_dirs, Found& found)
{
    // Both sets span all the Steam folders: libraries are compared by real path, games by appid.
    std::set<std::string> libraries_seen, apps_seen;
    std::vector<std::string> libraries;
    for (const std::string& steam : steam_dirs) {
        libraries.push_back(steam);  // never listed in its own file
        std::vector<std::string> listed;
        for (const char* where : {"config", "steamapps"}) {
            const std::string file = platform_join(platform_join(steam, where), "libraryfolders.vdf");
            std::string bytes;
            OsError os;
            if (!platform_read_file(file, bytes, os, max_steam_file)) {
                // A missing list is ordinary, as only one of the two places need have it; a file
                // that is there but cannot be read is reported, and the other place is still
                // tried.
                if (platform_path_kind(file) != PathKind::Missing)
                    found.skip("library list unreadable (" + os.text + ")", file);
                continue;
            }
            std::string error;
            if (!parse_library_folders(bytes, listed, error))
                found.skip("library list unreadable (" + error + ")", file);
            break;  // config/ is the newer place; steamapps/ only without it
        }
        // Mapped here, while it is still known which Steam folder listed the library; the loop
        // below sees only plain paths.
        for (const std::string& library : listed)
            libraries.push_back(outside_path(steam, library));
    }

    for (const std::string& library : libraries) {
        std::string real;
        OsError os;
        if (!platform_real_path(library, real, os)) {
            found.skip("library folder missing (" + os.text + ")", library);  // a loop of links too
            continue;
        }
        if (!libraries_seen.insert(real).second)
            continue;  // the same library under another name
        const std::string steamapps = platform_join(library, "steamapps");
        std::vector<DirEntry> entries;
        if (!platform_list_dir(steamapps, entries, os)) {
            found.skip("library folder unreadable (" + os.text + ")", steamapps);
            continue;
        }
        // A fixed order, so that neither the order of the games nor the choice between two
        // manifests with one appid hangs on how the system lists the folder.
        sort_entries(entries);
        for (const DirEntry& e : entries) {
            if (e.kind != PathKind::File || !e.name.starts_with("appmanifest_") || !e.name.ends_with(".acf"))
                continue;
            const std::string file = platform_join(steamapps, e.name);
            std::string bytes;
            SteamManifest m;
            std::string error;
            if (!platform_read_file(file, bytes, os, max_steam_file)) {
                found.skip("manifest unreadable (" + os.text + ")", file);
                continue;
            }
            if (!parse_app_manifest(bytes, m, error)) {
                found.skip("manifest unreadable (" + error + ")", file);
                continue;
            }
            const std::string what = m.name + " (" + file + ")";
            // Only the bit of value 4 counts, whatever else is set: 6 (4 + 2) passes, while 1026
            // (1024 + 2) gives 0 and is skipped.
            if ((m.state_flags & 4) == 0) {
                found.skip("not fully installed", what);
                continue;
            }
            if (m.appid == redistributables_appid) {
                found.skip("Steam tool or runtime", what);
                continue;
            }
            const std::string common = platform_join(platform_join(steamapps, "common"), m.installdir);
            // The empty test is needed: joined with an empty name, the path would stand for the
            // "common" folder itself, which exists, and the game would pass. The look into "music"
            // changes only the reason given, not the outcome.
            if (m.installdir.empty() || platform_path_kind(common) != PathKind::Dir) {
                const std::string music = platform_join(platform_join(steamapps, "music"), m.installdir);
                const bool soundtrack = !m.installdir.empty() && platform_path_kind(music) == PathKind::Dir;
                found.skip(soundtrack ? "soundtrack" : "game folder missing", what);
                continue;
            }
            // Tools are told by this file in their folder, so Proton and the like need no list of
            // appids here.
            if (platform_path_kind(platform_join(common, "toolmanifest.vdf")) == PathKind::File) {
                found.skip("Steam tool or runtime", what);
                continue;
            }
            // Claimed only after the other tests, so a half-installed copy or one without its
            // folder does not take the appid: a complete copy in a later library is still added.
            if (!apps_seen.insert(m.appid).second) {
                found.skip("installed in two libraries", what);
                continue;
            }
            GameEntry game;
            game.name = m.name;
            game.steam_appid = m.appid;
            found.games.push_back(std::move(game));
        }
    }
}

// Gathers candidates without checking them. The registry values, or the links in a Linux home, may
// name one install several times or a folder that is gone, and existing_folders_once sorts that
// out at the end.
std::vector<std::string> system_steam_dirs()
{
    std::vector<std::string> candidates;
    if (platform_windows_program_rules()) {
        std::string path;
        if (platform_registry_string("HKCU", "Software\\Valve\\Steam", "SteamPath", path)) {
            for (char& c : path)  // Steam writes it with forward slashes
                if (c == '/')
                    c = '\\';
            candidates.push_back(path);
        }
        for (const char* key : {"SOFTWARE\\WOW6432Node\\Valve\\Steam", "SOFTWARE\\Valve\\Steam"})
            if (platform_registry_string("HKLM", key, "InstallPath", path))
                candidates.push_back(path);
    } else {
        std::string home;
        if (platform_env("HOME", home) && !home.empty())
            for (const char* place : {".steam/steam", ".steam/root", ".local/share/Steam", ".steam/debian-installation",
                                      ".var/app/com.valvesoftware.Steam/.local/share/Steam",
                                      ".var/app/com.valvesoftware.Steam/data/Steam",
                                      "snap/steam/common/.local/share/Steam"})
                candidates.push_back(platform_join(home, place));
    }
    // Several of these are links to one install.
    return existing_folders_once(candidates);
}

std::string find_steam_client(const std::vector<std::string>& steam_dirs)
{
    if (platform_windows_program_rules()) {
        for (const std::string& dir : steam_dirs) {
            const std::string exe = platform_join(dir, "steam.exe");
            if (platform_path_kind(exe) == PathKind::File)
                return exe;
        }
        return std::string();
    }
    // Only Steam under Flatpak found: the launcher Flatpak exports for it,
    // which passes -applaunch <id> on to `flatpak run`. A native `steam` is
    // another install (or only its installer).
    std::vector<std::string> homes;
    for (const std::string& dir : steam_dirs)
        if (const std::string home = flatpak_home_of(dir); !home.empty())
            homes.push_back(home);
    // Each folder adds at most one home, so equal counts mean that every folder is a Flatpak's.
    // With one native and one Flatpak folder it is 1 against 2, and the `steam` on the PATH is
    // used. An empty list would pass too (0 and 0); main calls this only with at least one folder.
    if (homes.size() == steam_dirs.size()) {
        std::vector<std::string> candidates;
        for (const std::string& home : homes)
            candidates.push_back(platform_join(home, ".local/share/flatpak/exports/bin"));
        candidates.push_back("/var/lib/flatpak/exports/bin");
        // The PATH goes first; the export folders, the users' own before the system's, serve a
        // session whose PATH does not include them.
        if (const std::string on_path = find_on_path(std::string(flatpak_steam_id)); !on_path.empty())
            return on_path;
        for (const std::string& bin : candidates) {
            const std::string wrapper = platform_join(bin, std::string(flatpak_steam_id));
            if (platform_program_candidate(wrapper))
                return wrapper;
        }
    }
    return find_on_path("steam");
}
