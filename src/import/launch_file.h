// Launch files: a game that its store starts through an address (steam://,
// Epic's, uplay://, heroic://, lutris:) or in a folder of its own gets a
// small file of the importer's own, in a folder beside the configuration,
// and its `path` names that file. The file exists while the entry does, so
// the launcher shows the game available, and starting the path starts the
// store's command. Its form is the one the system the importer runs on
// starts as a program: a batch file on Windows (cmd, which the launcher runs
// a path with, starts one on Windows and under Wine alike), a desktop entry
// whose "#!" first line (a comment to desktop-entry readers) lets Linux run
// it. The name comes from the store and the game's id, so a game reached
// through several sources has one file, one path, and is added once.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/found.h"

// What a launch file starts: `address`, opened by the system's handler of
// its scheme, or else `program` with `arguments` (the rest of a command line
// as the store keeps it), in `working_dir` unless that is empty.
struct LaunchCommand {
    std::string address;
    std::string program;
    std::string arguments;
    std::string working_dir;
};

// "zyl_run_launch" beside the configuration file, from the root. cmd, which starts a launch
// file, splits an unquoted path at its blanks, so where the path has one the
// folder's short (8.3) name is used on Windows when the volume has such names:
// with `make` the folder is made first (a short name exists only for what
// exists).
std::string launch_folder_beside(const std::string& config_path, bool make);

// "<store>-<id>", each byte of the id other than A-Z a-z 0-9 . - written as
// _ and two hex digits, so that two ids never share a name.
std::string launch_file_stem(std::string_view store, std::string_view id);

// The stem of a launch file's path of this system's form, or empty when it
// is none.
std::string launch_file_stem_of(const std::string& path);

// This system's launch file named `stem` for the game `name` started by
// `command`: its file name and text. False with the reason when the form
// cannot carry the command.
bool launch_file_for(const std::string& stem, const std::string& name, const LaunchCommand& command,
                     std::string& file_name, std::string& text, std::string& error);

// The two forms. A batch file: % doubled, quotes and cmd's own characters
// kept from breaking out of their place in the line.
std::string batch_launch_text(const std::string& program, const std::string& arguments, const std::string& working_dir);
// A desktop entry and its "#!" line running `args` through /bin/sh (in
// `working_dir` unless empty). False with the reason when an argument holds
// a character outside the plain set both can carry (letters, digits, the
// blank, . _ - / : ? = & @ + , and %, written %% in Exec), or the first line
// would be longer than the system reads.
bool desktop_launch_text(const std::string& name, const std::vector<std::string>& args,
                         const std::string& working_dir, std::string& text, std::string& error);

// Adds the game `name` of `store` with id `id`, started by `command`
// through its launch file in `launch_dir` (the first of a path is kept: a
// later source's copy of the same game names the same file), and marks it
// found (launch_game_key); or skips it with the reason (`what` names it).
void add_launch_file_game(Found& found, const std::string& launch_dir, std::string_view store, std::string_view id,
                          const std::string& name, const LaunchCommand& command, const std::string& what);

// The game a store's address names: a Steam game by its appid, any other
// through its launch file. False (nothing added) when the address names none.
bool add_game_of_url(Found& found, const std::string& launch_dir, std::string name, std::string_view url);

// Writes each launch file whose bytes differ from what is there (its folder
// made when missing), each new-then-renamed, and a program on POSIX. False
// with the first error.
bool write_launch_files(const std::vector<LaunchFile>& files, std::string& error);

// The one rule for launch files gone stale, run after a store was read whole:
// its launch files in `folder` (named <store>-...) whose stem is not among
// `installed` (the stems of the games it has installed, shown or not) belong
// to games gone; --write removes them, so their entries show missing.
void find_stale_launch_files(const std::string& folder, const std::string& store,
                             const std::set<std::string>& installed, Found& found);

// The games the launch files already in `folder` start (their game keys),
// into found.launch_file_games: a store's shortcut of one of them is passed
// over even when the store is not read this time.
void find_present_launch_files(const std::string& folder, Found& found);

// The keys of found.game_keys, one set for every way a game is met again.
// A store's game by its address: "heroic:<app name>" for
// heroic://launch?appName=<id>&... and heroic://launch/[<runner>/]<id>,
// "lutris:<id>" for lutris:rungameid/<id>. Empty otherwise.
std::string store_game_key(const std::vector<std::string>& args);
// A store's game by the program file it starts: "program:<path>", letter
// case and slashes folded where the system's paths fold them.
std::string program_game_key(const std::string& path);
