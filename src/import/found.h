// What the sources found: entries ready for the configuration, and what was
// passed over, with the reason. Plain records shared by every source.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "config/config.h"

struct SkippedItem {
    std::string reason;  // short and fixed, so that skips can be counted by it
    std::string what;    // the file or the name it concerns
};

// A launch file the importer keeps for a game (see launch_files.h).
struct LaunchFile {
    std::string path;
    std::string bytes;
};

struct Found {
    std::vector<ToolEntry> tools;
    std::vector<GameEntry> games;
    std::vector<SkippedItem> skipped;
    std::vector<LaunchFile> launch_files;  // each path once
    // The program files the stores' games found start: a shortcut to one of
    // them is that game, already found.
    std::vector<std::string> game_programs;
    std::set<std::string> store_games;     // store_game_key of each store's game found
    std::vector<std::string> stale_launch_files;  // of games their store no longer has installed
    std::set<std::string> stores_read_whole;       // "heroic", "lutris": every list of it was read
    std::set<std::string> launch_file_games;       // store_game_key of each launch file already there

    void skip(std::string reason, std::string what) { skipped.push_back({std::move(reason), std::move(what)}); }
};
