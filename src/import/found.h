// What the sources found: entries ready for the configuration, and what was
// passed over, with the reason. Plain records shared by every source.
#pragma once

#include <string>
#include <vector>

#include "config/config.h"

struct SkippedItem {
    std::string reason;  // short and fixed, so that skips can be counted by it
    std::string what;    // the file or the name it concerns
};

// A file of the importer's own that a game's path names (launch_files.h).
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

    void skip(std::string reason, std::string what) { skipped.push_back({std::move(reason), std::move(what)}); }
};
