// What the sources share when they look at the file system: folders walked
// recursively (each real folder once, so a loop of links ends), programs
// looked up on PATH.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "import/found.h"
#include "import/strings.h"
#include "platform/files.h"

// Names in a stable order, so that what is found does not depend on the
// order the file system lists a folder in.
void sort_entries(std::vector<DirEntry>& entries);

// Calls `visit` for every file below `root` (its path and its path relative
// to root, with '/' between names), folders in name order. A folder for
// which `enter` says false is not entered. Unreadable folders are skipped
// with the reason; a folder reached again through a link is not read again.
void walk_files(const std::string& root, Found& found,
                const std::function<bool(const std::string& name)>& enter,
                const std::function<void(const std::string& path, const std::string& relative)>& visit);

// The candidates that are folders, each real folder once (the first name of
// it kept): the usual places of a program are often links to one another.
std::vector<std::string> existing_folders_once(const std::vector<std::string>& candidates);

// The program file `name` names: itself when it holds a '/', else the first
// executable file of that name in a PATH folder. Empty when there is none.
std::string find_on_path(const std::string& name);
