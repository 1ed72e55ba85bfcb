// Microsoft Store and Xbox apps: the packaged apps of the shell's
// Applications folder (they have no shortcut in the Start menu). Xbox games
// (a MicrosoftGame.config in their folder) become games, the other apps
// tools; both start as the shell starts them, explorer.exe
// shell:AppsFolder\<AUMID>. The folder's other items are the desktop
// programs of the Start menu, found there already.
#pragma once

#include <string>
#include <vector>

#include "import/found.h"
#include "platform/apps_folder.h"

// The command that starts an app by its AppUserModelID.
std::string store_app_command(const std::string& aumid);

// Each packaged app once (its AUMID, PackageFamilyName!AppId, with an install
// folder that exists); a game's launch file goes in `launch_dir`.
void find_store_apps(const std::vector<ShellApp>& apps, const std::string& launch_dir, Found& found);
