// Lutris: the installed games of its database (pga.db, SQLite), each
// started by `lutris lutris:rungameid/<id>` through a launch file
// (launch_file.h). The database is only read, and never waited for.
#pragma once

#include <string>
#include <vector>

#include "import/found.h"

struct LutrisGame {
    long long id = 0;
    std::string name;
    bool installed = false;
    bool hidden = false;  // in Lutris's ".hidden" category
};

// The games of <dir>/pga.db. False with the reason when the file is no
// Lutris database or is locked by a writer just now (the read does not wait).
bool read_lutris_games(const std::string& pga_db, std::vector<LutrisGame>& games, std::string& error);

// Adds each installed game that is not hidden, from every folder given.
void find_lutris_games(const std::vector<std::string>& lutris_dirs, const std::string& launch_folder, Found& found);

// $XDG_DATA_HOME/lutris (~/.local/share/lutris) and the Flatpak's
// ~/.var/app/net.lutris.Lutris/data/lutris, those that hold pga.db. None on Windows.
std::vector<std::string> system_lutris_dirs();
