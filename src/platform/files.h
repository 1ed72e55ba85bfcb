// Folders, the environment, the registry and replacing a file: what the
// importer asks of the system. One implementation per system: files_posix.cpp
// and files_win32.cpp. Texts are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

// What a path is, links followed. A link to nothing, or a loop of links, is Missing.
enum class PathKind { Missing, File, Dir, Other };
PathKind platform_path_kind(const std::string& path);

// The names in a folder (without "." and ".."), each with its kind, links
// followed. A path that is no folder (a file, a FIFO) fails without blocking.
struct DirEntry {
    std::string name;
    PathKind kind = PathKind::Missing;
};
bool platform_list_dir(const std::string& dir, std::vector<DirEntry>& entries, OsError& error);

// The path with every link resolved, for telling two names of one folder apart.
bool platform_real_path(const std::string& path, std::string& real, OsError& error);

// An environment variable; false when it is not set. (Windows: any letter case.)
bool platform_env(const char* name, std::string& value);

// The separator of PATH-like lists: ';' on Windows, ':' elsewhere.
char platform_list_separator();

// A string value of the Windows registry, such as ("HKCU", "Software\\Valve\\Steam",
// "SteamPath"); always false on other systems.
bool platform_registry_string(const std::string& root, const std::string& key, const std::string& name,
                              std::string& value);

// The names of a registry key's subkeys, such as ("HKLM",
// "SOFTWARE\\WOW6432Node\\GOG.com\\Games"); false when the key cannot be
// opened, and always on other systems.
bool platform_registry_subkeys(const std::string& root, const std::string& key, std::vector<std::string>& names);

// Removes a file; true also when it is gone already.
bool platform_remove_file(const std::string& path, OsError& error);

// Makes a folder (its parent must exist); true also when it is one already.
bool platform_make_dir(const std::string& path, OsError& error);

// The path in its short (8.3) form, which has no blanks where the volume
// keeps such names (Windows); false when there is none or it is the same.
bool platform_short_path(const std::string& path, std::string& short_path);

// Replaces `path` with `bytes` so that readers see the old file or the new
// one, never a mixture: a new file in the same folder, flushed to disk, then
// renamed over the old (Windows: MoveFileExW with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH). Just before the rename the file must still hold
// `expected` (or, when `expected` is null, must not exist); otherwise nothing
// is replaced and the error says so. With a `backup` path the old contents
// are first written there the same way.
bool platform_replace_file(const std::string& path, const std::string& bytes, const std::string* expected,
                           const std::string& backup, OsError& error);

// Writes a small file of the importer's own that is started as a program (a
// launch file): its folder made when missing (its parent must exist), the
// file replaced in one step as above, and on POSIX executable by whoever may
// read it. Nothing is compared or backed up: the file is the importer's.
bool platform_write_program_file(const std::string& path, const std::string& bytes, OsError& error);
