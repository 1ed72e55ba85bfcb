// Linux applications: the freedesktop .desktop files of the data folders,
// each desktop-file ID once (the first folder wins), as tools.
#pragma once

#include <string>
#include <vector>

#include "import/found.h"

// What the entries are judged against: $LC_ALL/$LC_MESSAGES/$LANG (the first
// set) for the names, $XDG_CURRENT_DESKTOP for OnlyShowIn/NotShowIn.
struct DesktopContext {
    std::string locale;
    std::string current_desktops;
};
DesktopContext system_desktop_context();

// Walks each `applications` folder in order.
void find_desktop_applications(const std::vector<std::string>& folders, const DesktopContext& context, Found& found);

// $XDG_DATA_HOME/applications, then each $XDG_DATA_DIRS entry's, with the
// defaults (~/.local/share, /usr/local/share:/usr/share) where they are unset
// or empty, then Flatpak's (the user's under $XDG_DATA_HOME, the system's)
// and Snap's export folders; those that exist, each real folder once. None
// on Windows.
std::vector<std::string> system_application_folders();
