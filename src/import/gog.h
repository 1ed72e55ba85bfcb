// GOG: the games GOG's installers record in the registry (GOG.com\Games\<id>),
// each with a goggame-<id>.info in its folder naming its play tasks. The
// games are DRM-free: the primary task is started directly, in its working
// folder, through a small batch file of the importer's own (a game's path
// cannot carry a working folder, and a game started from elsewhere may not
// find its files).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "import/found.h"

// What the registry holds of one game.
struct GogRegistryGame {
    std::string id;  // the key's name
    std::string name, path, exe, working_dir, launch_param, depends_on;
};

struct GogPlayTask {
    bool primary = false;
    std::string type, path, working_dir, arguments;
};

struct GogInfo {
    std::string game_id, root_game_id, name;
    std::vector<GogPlayTask> play_tasks;
};

// A .info is a few kilobytes; a larger file is refused unread.
constexpr size_t gog_info_max_bytes = size_t{1} << 20;

// A goggame-<id>.info file. False with the reason when it is no JSON object.
bool parse_gog_info(std::string_view bytes, GogInfo& info, std::string& error);

// Each game whose folder exists: its .info's primary file task (paths
// relative to the game's folder), else the registry's exe and working folder.
// DLC (a dependsOn, a rootGameId other than its gameId, or an .info with no
// primary task) is passed over.
void find_gog_games(const std::vector<GogRegistryGame>& games, const std::string& launch_dir, Found& found);

// The registry's GOG games (Windows; none elsewhere).
std::vector<GogRegistryGame> system_gog_games();
