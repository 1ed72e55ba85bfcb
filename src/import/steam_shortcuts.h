// Games added to Steam by hand ("non-Steam games"): each account's binary
// userdata/<account>/config/shortcuts.vdf in a Steam folder. Steam starts
// them as steam://rungameid/<64-bit id>.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/found.h"

struct SteamShortcut {
    bool has_appid = false;
    uint32_t appid = 0;  // as stored (an int32 in the file), taken unsigned
    std::string name, exe, start_dir;
    bool hidden = false;
};

// The entries of the file's "shortcuts" map, keys compared without case
// (Steam has written "appname" and "AppName", "exe" and "Exe"). False with
// the reason when the bytes are no binary KeyValues or have no such map.
bool parse_steam_shortcuts(std::string_view bytes, std::vector<SteamShortcut>& shortcuts, std::string& error);

// The id Steam starts it by: the stored appid in the high half, 0x02000000 below.
std::string steam_shortcut_game_id(uint32_t appid);

// Every account's shortcuts of every Steam folder, as games with launch files
// in `launch_dir`. Hidden ones, and those with no name or no appid, are
// passed over with the reason.
void find_steam_shortcuts(const std::vector<std::string>& steam_dirs, const std::string& launch_dir, Found& found);
