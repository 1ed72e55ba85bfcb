// Launch files: a game that a store's client starts by an address
// (heroic://..., lutris:rungameid/...) gets a small file of the importer's
// own, in a folder beside the configuration, and the game's `path` names it.
// The file exists while the entry does, so the launcher shows the game
// available, and starting that path starts the store's command: the file is
// a desktop entry whose first line (a comment to desktop-entry readers) lets
// the system run it as a program.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/found.h"

// The file's text: a "#!" line running `args` through /bin/sh, then a
// [Desktop Entry] whose Exec is the same command. False with the reason when
// an argument holds a character outside the plain set both forms can carry
// without escapes (letters, digits and . _ - / : ? = & @ + ,), or the first
// line would be longer than the system reads.
bool launch_file_text(const std::string& name, const std::vector<std::string>& args, std::string& text,
                      std::string& error);

// A game named `name` started by `args`, through the file <folder>/<stem>.desktop:
// the game and its file added to `found`, or a skip with the reason (`what`
// names the source) when the text cannot be made or the folder's path would
// not reach the launcher's start as one plain word. `store_key` (see
// store_game_key) marks the game found, so another source's entry of it is
// passed over.
void add_launched_game(Found& found, const std::string& folder, const std::string& stem, const std::string& name,
                       const std::vector<std::string>& args, const std::string& store_key, const std::string& what);

// The launch file's name (without ".desktop") of a game of a store.
std::string launch_file_stem(const std::string& store, const std::string& id);

// The stem of a launch file's path (its name without .desktop or .cmd), or
// empty when it is none.
std::string launch_file_stem_of(const std::string& path);

// The one rule for launch files gone stale, run after a store was read whole:
// its launch files in `folder` (named <store>-...) whose stem is not among
// `installed` (the stems of the games it has installed, shown or not) belong
// to games gone; --write removes them, so their entries show missing.
void find_stale_launch_files(const std::string& folder, const std::string& store,
                             const std::set<std::string>& installed, Found& found);

// The games the launch files already in `folder` start (their store_game_key),
// into found.launch_file_games: a store's shortcut of one of them is passed
// over even when the store is not read this time.
void find_present_launch_files(const std::string& folder, Found& found);

// The store and id a command starts, when it starts a store's game by its
// address: "heroic:<app name>" for heroic://launch?appName=<id>&... and
// heroic://launch/[<runner>/]<id>, "lutris:<id>" for lutris:rungameid/<id>.
// Empty otherwise.
std::string store_game_key(const std::vector<std::string>& args);
