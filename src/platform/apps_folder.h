// The shell's Applications folder (shell:AppsFolder): every app the Start
// menu offers, packaged (Microsoft Store, Xbox) or not, without WinRT.
// One implementation per system: apps_folder_win32.cpp, apps_folder_posix.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct ShellApp {
    std::string aumid;         // System.AppUserModel.ID
    std::string name;          // the name the shell shows
    std::string install_path;  // System.AppUserModel.PackageInstallPath: packaged apps only
};

// The folder's items in the shell's order. False with the system's error when
// the folder cannot be had or listed; always true, and empty, where there is
// no such folder (not Windows).
bool platform_shell_apps(std::vector<ShellApp>& apps, OsError& error);
