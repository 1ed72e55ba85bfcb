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

// A launch file the importer keeps for a game (see launch_file.h).
struct LaunchFile {
    std::string path;
    std::string bytes;
    bool operator==(const LaunchFile&) const = default;
};

struct Found {
    std::vector<ToolEntry> tools;
    std::vector<GameEntry> games;
    std::vector<SkippedItem> skipped;
    std::vector<LaunchFile> launch_files;  // each path once
    // Each store's game found, by the keys another source would meet it by
    // (store_game_key of its address, program_game_key of its program file):
    // a shortcut or desktop entry with one of them is that game, found already.
    std::set<std::string> game_keys;
    std::vector<std::string> stale_launch_files;  // of games their store no longer has installed
    std::set<std::string> stores_read_whole;       // "heroic", "lutris": every list of it was read
    std::set<std::string> launch_file_games;       // game key of each launch file already there

    void skip(std::string reason, std::string what) { skipped.push_back({std::move(reason), std::move(what)}); }
};
