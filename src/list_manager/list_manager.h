// The rows of the list screens, built anew on every call from the configuration
// and the search text. Nothing is cached: availability is asked of the file
// system each time.
#pragma once

#include <string>
#include <vector>

#include "config/config.h"

struct ToolItem {
    ToolEntry entry;
    bool is_available = false;
};

struct GameItem {
    GameEntry entry;
    bool is_available = false;
};

struct WorkspaceItem {
    WorkspaceEntry entry;
    bool is_available = true;
};

struct ListItem {
    enum class Kind : unsigned char { Tool, Game, Workspace };
    Kind kind = Kind::Tool;
    // Exactly one of these is meaningful, the one named by kind.
    ToolItem tool;
    GameItem game;
    WorkspaceItem workspace;
};

// The rows of one list screen, all in the one row type: the All list, or only
// the entries of one kind. Every list below is built by this.
enum class Category : unsigned char { All, Tools, Games, Workspaces };
std::vector<ListItem> list_items(const Config& config, Category category, const std::string& search_text);

// The same lists with the row of their kind.
std::vector<ToolItem> tool_items(const Config& config, const std::string& search_text);
std::vector<GameItem> game_items(const Config& config, const std::string& search_text);
std::vector<WorkspaceItem> workspace_items(const Config& config, const std::string& search_text);
std::vector<ListItem> all_items(const Config& config, const std::string& search_text);

// The path exactly as configured; links are followed; any failure is false.
bool path_exists(const std::string& path);
