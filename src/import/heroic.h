// Heroic Games Launcher (Epic through legendary, GOG): the games its
// installed lists name, each started by Heroic's own address through a
// launch file (launch_file.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/found.h"

struct HeroicGame {
    std::string runner;  // "legendary" or "gog", as Heroic's address names it
    std::string id;      // the app name (Epic) or game id (GOG)
    std::string title;   // empty when the list has none (GOG's)
    std::string install_path;
    bool dlc = false;
};

// legendary's installed.json: an object keyed by app name, each with
// "title", "install_path", "is_dlc". False with the reason when it is no
// such JSON; entries without an app name or folder are left out.
bool parse_legendary_installed(std::string_view bytes, std::vector<HeroicGame>& games, std::string& error);

// Heroic's gog_store/installed.json: {"installed": [{"appName", "install_path",
// "is_dlc", ...}]}.
bool parse_heroic_gog_installed(std::string_view bytes, std::vector<HeroicGame>& games, std::string& error);

// heroic://launch?appName=<id>&runner=<runner>, or empty when the id is not
// plain (letters, digits, '.', '_', '-'), as every store's ids are.
std::string heroic_address(const HeroicGame& game);

// Reads each Heroic configuration folder (legendaryConfig/legendary/installed.json,
// gog_store/installed.json) and adds each installed game that is no DLC and
// whose folder exists, started as heroic://launch?appName=<id>&runner=<runner>
// through xdg-open; a game found in an earlier folder is not added again.
void find_heroic_games(const std::vector<std::string>& heroic_dirs, const std::string& launch_folder, Found& found);

// ~/.config/heroic ($XDG_CONFIG_HOME/heroic) and the Flatpak's
// ~/.var/app/com.heroicgameslauncher.hgl/config/heroic, those that exist,
// each real folder once. None on Windows.
std::vector<std::string> system_heroic_dirs();
