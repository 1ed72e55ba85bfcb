// The whole import: every source read, what they found weighed against the
// configuration, and the report of it. The program (main.cpp) adds only the
// options and the writing.
#pragma once

#include <string>
#include <vector>

#include "config/config.h"
#include "import/config_writer.h"
#include "import/found.h"
#include "import/gog.h"
#include "import/ubisoft.h"

struct ImportSources {
    std::vector<std::string> steam;         // Steam folders
    std::vector<std::string> start_menu;    // Start-menu program folders
    std::vector<std::string> applications;  // folders of .desktop files
    std::vector<std::string> desktop;       // Desktop folders (.lnk, .url)
    std::vector<std::string> epic;          // Epic's Manifests folders
    std::vector<GogRegistryGame> gog;       // from the registry only
    std::vector<UbisoftInstall> ubisoft;    // from the registry only
    bool shell_apps = false;                // the shell's Applications folder (store_apps.h)
    std::vector<std::string> heroic;        // Heroic configuration folders
    std::vector<std::string> lutris;        // Lutris data folders (holding pga.db)

    // Where the games started through their store get their launch files
    // (launch_file.h): beside the configuration.
    std::string launch_dir;
    // Every folder of each store on this system: only then can a game the
    // store does not list be taken as gone (its launch file removed, its
    // store's shortcut passed over). Not with folders named by hand.
    bool whole_system = false;
};

// This system's sources: Steam from the registry or the home folder, the
// Start menus on Windows, the XDG data folders elsewhere.
ImportSources system_sources();

// Reads every source: Steam's games first (a Start-menu shortcut of the same
// game then merges with it), the games added to Steam, Epic's, GOG's,
// Ubisoft's, Heroic's and Lutris's (a desktop file starting one of them is
// then passed over), then the Start menus and Desktops (a shortcut of a
// store's game found before merges with it), the Store's apps, then the
// desktop files.
Found find_everything(const ImportSources& sources);

struct ImportPlan {
    ConfigAdditions additions;
    // Launch files to write with --write: those of the games added, and
    // again those of games already in the configuration whose file is
    // missing or not as it should be (a game installed again after its file
    // was removed).
    std::vector<LaunchFile> launch_files, launch_files_again;
    std::vector<std::string> stale_launch_files;  // to remove: their games are gone
    std::vector<SkippedItem> skipped;  // the sources' own, then the duplicates
};

// What is new: a game whose steam_appid or path (the same launch file), a tool whose cmd or validate_path
// (letter case ignored when `fold_case`) the configuration or an earlier
// find already has is skipped, as is an entry whose texts are not UTF-8.
// paths.steam is set to `steam_client` when that is found and the file the
// configuration names does not exist.
ImportPlan plan_import(const Found& found, const Config& existing, bool fold_case, const std::string& steam_client);

// The report: what would be (or was) added per kind, then the skips counted
// by reason, each listed with `verbose`.
std::string describe_plan(const ImportPlan& plan, bool verbose);
