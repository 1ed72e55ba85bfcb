// Games that their store starts through an address (steam://, Epic's, uplay://)
// or in a folder of their own: a game's path must be a file that exists and
// that the launcher can start, and an address or a working folder is neither.
// So each gets a small batch file of the importer's own (start "" "<address>"),
// in a folder beside the configuration, and its path names that file: cmd,
// which the launcher runs such a path with, starts a batch file on Windows and
// under Wine alike (an Internet shortcut only Windows' own cmd would open).
// The file's name comes from the store and the game's id, so a game reached
// through several sources has one file, one path, and is added once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/found.h"

// "zyl_run_launch" beside the configuration file, from the root. cmd, which starts a launch
// file, splits an unquoted path at its blanks, so where the path has one the
// folder's short (8.3) name is used on Windows when the volume has such names:
// with `make` the folder is made first (a short name exists only for what
// exists).
std::string launch_folder_beside(const std::string& config_path, bool make);

// "<store>-<id>.cmd", each byte of the id other than A-Z a-z 0-9 . - written
// as _ and two hex digits, so that two ids never share a name.
std::string launch_file_name(std::string_view store, std::string_view id);

// Adds the game `name` with its launch file `file_name` in `launch_dir`
// holding `bytes` (the first of a path is kept: a later source's copy of the
// same game would name the same file).
void add_launch_file_game(Found& found, const std::string& launch_dir, std::string name, const std::string& file_name,
                          std::string bytes);

// A batch file's text that starts `program` (a file or an address) with
// `arguments`, in `working_dir` unless that is empty.
std::string batch_launch_text(const std::string& program, const std::string& arguments, const std::string& working_dir);

// The same for a game started through `url`.
void add_url_game(Found& found, const std::string& launch_dir, std::string name, std::string_view store,
                  std::string_view id, std::string_view url);

// The game a store's address names: a Steam game by its appid, any other
// through its launch file. False (nothing added) when the address names none.
bool add_game_of_url(Found& found, const std::string& launch_dir, std::string name, std::string_view url);

// Writes each launch file whose bytes differ from what is there (its folder
// made when missing), each new-then-renamed, and a program on POSIX. False
// with the first error.
bool write_launch_files(const std::vector<LaunchFile>& files, std::string& error);
