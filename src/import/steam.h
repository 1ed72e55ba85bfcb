// Steam: where its libraries are (libraryfolders.vdf), which games are
// installed in them (appmanifest_<id>.acf), and the games found that way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/found.h"

struct SteamManifest {
    std::string appid;
    std::string name;
    std::string installdir;
    unsigned long state_flags = 0;
};

// The library paths that libraryfolders.vdf lists, in either of its layouts:
// "1" "D:\\SteamLibrary" (before 2021) or "0" { "path" "..." ... } (since).
// Only numbered keys count. False with the reason when the text is no KeyValues.
bool parse_library_folders(std::string_view bytes, std::vector<std::string>& paths, std::string& error);

// One appmanifest: its appid, name, installdir and StateFlags, keys compared
// without case (an old "UserConfig" { "name" } stands in for a missing name).
// False with the reason when a field a game needs is missing.
bool parse_app_manifest(std::string_view bytes, SteamManifest& manifest, std::string& error);

// Reads every Steam folder given (each one's own library and those its
// libraryfolders.vdf names, every library read once; a Flatpak Steam's
// libraries in its home taken where they lie outside the sandbox) and adds a game per
// installed application that is no tool, redistributable or soundtrack.
void find_steam_games(const std::vector<std::string>& steam_dirs, Found& found);

// The Steam folders of this system, each install once: on Windows from the
// registry, elsewhere the usual places in the home folder (Flatpak and Snap
// included).
std::vector<std::string> system_steam_dirs();

// The Steam client to start games with, when one is found: steam.exe in a
// Steam folder on Windows; elsewhere `steam` on PATH, or, when every Steam
// folder given is the Flatpak's, the command Flatpak exports for it
// (com.valvesoftware.Steam on PATH or in the user's or the system's
// flatpak/exports/bin). Empty when none.
std::string find_steam_client(const std::vector<std::string>& steam_dirs);
