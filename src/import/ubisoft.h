// Ubisoft Connect: the games its launcher records in the registry
// (Ubisoft\Launcher\Installs\<id>, InstallDir), started through its address
// uplay://launch/<id>/0.
#pragma once

#include <string>
#include <vector>

#include "import/found.h"

struct UbisoftInstall {
    std::string id;           // the key's name
    std::string install_dir;  // as the launcher writes it, with '/'
};

// A game per install whose folder exists, named after that folder.
void find_ubisoft_games(const std::vector<UbisoftInstall>& installs, const std::string& launch_dir, Found& found);

// The registry's installs (Windows; none elsewhere).
std::vector<UbisoftInstall> system_ubisoft_installs();
