// Internet shortcuts (.url): an INI file whose [InternetShortcut] section
// names an address, and which of the stores' addresses name a game. Pure.
#pragma once

#include <string>
#include <string_view>

// The URL= of the [InternetShortcut] section (key and section in any letter
// case, CR LF or LF), or empty when there is none.
std::string internet_shortcut_url(std::string_view bytes);

// What a store's address starts.
struct UrlGame {
    enum class Store { None, Steam, SteamShortcut, Epic, Ubisoft };
    Store store = Store::None;
    std::string id;  // Steam's appid, the 64-bit id of a game added to Steam, Epic's AppName, Ubisoft's id
};
// steam://rungameid/<id> (an id above 32 bits is a game added to Steam by
// hand), com.epicgames.launcher://apps/<namespace>%3A<item>%3A<AppName>?...
// (or apps/<AppName>), uplay://launch/<id>/<n>. Anything else is no game.
UrlGame game_of_url(std::string_view url);
