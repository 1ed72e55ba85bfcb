// Windows Start-menu and Desktop programs: every shortcut (.lnk) below the
// menus' folders and on the Desktops becomes a tool that starts the shortcut
// itself, and the Internet shortcuts (.url) that name a store's game become
// that game (internet_shortcut.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/found.h"
#include "import/shell_link.h"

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
// same target with the same arguments; Startup folders are not entered), then
// the top level of each Desktop (a copy of a menu's shortcut there is the
// same program). Games named by Internet shortcuts get their launch files in
// `launch_dir`.
void find_start_menu_programs(const std::vector<std::string>& menus, const std::vector<std::string>& desktops,
                              const std::string& launch_dir, Found& found);

// The user's and all users' Start-menu program folders (Windows only).
std::vector<std::string> system_start_menus();

// The user's and the public Desktop (Windows only).
std::vector<std::string> system_desktops();
