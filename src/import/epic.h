// The Epic Games Store: one JSON manifest per install (<guid>.item) in the
// launcher's Manifests folder, checked against the launcher's own list of
// installs (LauncherInstalled.dat). Its games start through the launcher's
// address, com.epicgames.launcher://apps/...?action=launch&silent=true.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/found.h"

struct EpicManifest {
    std::string app_name, display_name, install_location, launch_executable;
    std::string catalog_namespace, catalog_item_id, main_game_app_name;
    std::vector<std::string> categories;
    bool incomplete = false;  // bIsIncompleteInstall
};

// False with the reason when the bytes are no JSON object or name no AppName
// or InstallLocation.
bool parse_epic_manifest(std::string_view bytes, EpicManifest& manifest, std::string& error);

// "DLC", "engine or plugin", "not fully installed", or empty for a game.
// A MainGameAppName other than the AppName is DLC (an empty one is a base
// game), as is the category "addons" without "addons/launchable".
std::string epic_skip_reason(const EpicManifest& manifest);

// The launcher's address that starts it.
std::string epic_launch_url(const EpicManifest& manifest);

// LauncherInstalled.dat's InstallationList: (AppName, InstallLocation) pairs.
bool parse_epic_installed_list(std::string_view bytes, std::vector<std::pair<std::string, std::string>>& installs,
                               std::string& error);

// Reads each Manifests folder (its .item files in name order). A game is
// kept when its folder exists, no .egstore\bps says a download is under way,
// and, where the launcher's list can be read (LauncherInstalled.dat in
// Epic\UnrealEngineLauncher, three folders up from Manifests), that list has it.
void find_epic_games(const std::vector<std::string>& manifest_dirs, const std::string& launch_dir, Found& found);

// The Manifests folder of this system (Windows: the registry's AppDataPath,
// else %ProgramData%'s); none elsewhere.
std::vector<std::string> system_epic_dirs();
