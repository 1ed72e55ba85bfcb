// Windows Start-menu programs: every shortcut (.lnk) below the menus' folders
// becomes a tool that starts the shortcut itself, and Steam's Internet
// shortcuts (steam://rungameid/<id>) become Steam games.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/found.h"
#include "import/shell_link.h"

// The Steam application id of an Internet shortcut's (.url) URL=steam://rungameid/<id>,
// or empty when it has none. `non_steam` is set when the id is one that
// Steam gives to games added to it by hand (above 32 bits).
std::string steam_id_of_internet_shortcut(std::string_view bytes, bool& non_steam);

// %NAME% replaced by the variable's value where `lookup` knows it.
std::string expand_environment(std::string_view text, bool (*lookup)(const char* name, std::string& value));

// Why a shortcut is no program to offer, or empty when it is one: an
// uninstaller (by its target's file name or its own name), a target that is
// no program (a document, a help file, a web page, a folder).
std::string shortcut_skip_reason(const std::string& name, const ShellLink& link);

// The command that starts a shortcut through the shell, so that its
// arguments, working folder and run-as setting hold.
std::string shortcut_command(const std::string& lnk_path);

// Walks the menus in order (the user's first: it wins when both hold the
// same target with the same arguments); Startup folders are not entered.
void find_start_menu_programs(const std::vector<std::string>& menus, Found& found);

// The user's and all users' Start-menu program folders (Windows only).
std::vector<std::string> system_start_menus();
