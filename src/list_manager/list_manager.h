// The rows of the list screens, built anew on every call from the configuration
// and the search text. Nothing is cached: availability is asked of the file
// system each time.
#pragma once

#include <cstddef>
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

// A row of a list screen: the entry it shows, by kind and position in the
// configuration. Rows copy nothing and test nothing: the screens ask the
// availability of the rows they draw only, so a long list costs little more
// than matching its names.
struct ListRow {
    ListItem::Kind kind = ListItem::Kind::Tool;
    size_t index = 0;  // in the configured list of its kind
};

enum class Category : unsigned char { All, Tools, Games, Workspaces };

// The one list builder: the entries of a category (All: tools, then games,
// then workspaces) whose names contain the search text, letter case ignored,
// in configuration order.
std::vector<ListRow> list_rows(const Config& config, Category category, const std::string& search_text);

const std::string& row_name(const Config& config, const ListRow& row);
// Asks the file system now: a tool's validate_path, a game's path unless it
// has a Steam id; workspaces are always available.
bool row_available(const Config& config, const ListRow& row);
// The row as a record of its own: a copy of the entry and its availability.
ListItem list_item(const Config& config, const ListRow& row);

// The lists as records, built from list_rows.
std::vector<ListItem> list_items(const Config& config, Category category, const std::string& search_text);
// The same lists with the row of their kind.
std::vector<ToolItem> tool_items(const Config& config, const std::string& search_text);
std::vector<GameItem> game_items(const Config& config, const std::string& search_text);
std::vector<WorkspaceItem> workspace_items(const Config& config, const std::string& search_text);
std::vector<ListItem> all_items(const Config& config, const std::string& search_text);

// The path exactly as configured; links are followed; any failure is false.
bool path_exists(const std::string& path);
