#include "list_manager/list_manager.h"

#include <utility>

#include "list_manager/unicode_lower.h"
#include "platform/platform.h"

namespace {

// Matches names against a search text lower-cased once, reusing one buffer
// for the lower-cased names.
struct NameFilter {
    std::string search;
    std::string name_buffer;

    explicit NameFilter(const std::string& search_text) : search(utf8_lower(search_text)) {}

    bool keeps(const std::string& name)
    {
        if (search.empty())
            return true;
        utf8_lower(name, name_buffer);
        return name_buffer.find(search) != std::string::npos;
    }
};

bool game_available(const GameEntry& game)
{
    if (game.steam_appid)
        return true;  // Steam starts it; whatever the id, there is nothing to look for
    if (game.path)
        return path_exists(*game.path);
    return false;
}

// Each builder decides availability for every entry, kept or not, so the
// file-system work is the same whatever the search text.
template <class Emit>
void each_tool(const Config& config, NameFilter& filter, Emit emit)
{
    for (const ToolEntry& entry : config.run_items.tools) {
        const bool available = path_exists(entry.validate_path);
        if (filter.keeps(entry.name))
            emit(ToolItem{entry, available});
    }
}

template <class Emit>
void each_game(const Config& config, NameFilter& filter, Emit emit)
{
    for (const GameEntry& entry : config.run_items.games) {
        const bool available = game_available(entry);
        if (filter.keeps(entry.name))
            emit(GameItem{entry, available});
    }
}

template <class Emit>
void each_workspace(const Config& config, NameFilter& filter, Emit emit)
{
    for (const WorkspaceEntry& entry : config.run_items.workspaces) {
        if (filter.keeps(entry.name))
            emit(WorkspaceItem{entry, true});
    }
}

}  // namespace

bool path_exists(const std::string& path)
{
    return platform_path_exists(path);
}

std::vector<ToolItem> tool_items(const Config& config, const std::string& search_text)
{
    NameFilter filter(search_text);
    std::vector<ToolItem> items;
    each_tool(config, filter, [&](ToolItem&& item) { items.push_back(std::move(item)); });
    return items;
}

std::vector<GameItem> game_items(const Config& config, const std::string& search_text)
{
    NameFilter filter(search_text);
    std::vector<GameItem> items;
    each_game(config, filter, [&](GameItem&& item) { items.push_back(std::move(item)); });
    return items;
}

std::vector<WorkspaceItem> workspace_items(const Config& config, const std::string& search_text)
{
    NameFilter filter(search_text);
    std::vector<WorkspaceItem> items;
    each_workspace(config, filter, [&](WorkspaceItem&& item) { items.push_back(std::move(item)); });
    return items;
}

std::vector<ListItem> all_items(const Config& config, const std::string& search_text)
{
    NameFilter filter(search_text);
    std::vector<ListItem> items;
    if (filter.search.empty()) {
        const RunItems& run = config.run_items;
        items.reserve(run.tools.size() + run.games.size() + run.workspaces.size());
    }
    each_tool(config, filter, [&](ToolItem&& item) {
        ListItem& row = items.emplace_back();
        row.kind = ListItem::Kind::Tool;
        row.tool = std::move(item);
    });
    each_game(config, filter, [&](GameItem&& item) {
        ListItem& row = items.emplace_back();
        row.kind = ListItem::Kind::Game;
        row.game = std::move(item);
    });
    each_workspace(config, filter, [&](WorkspaceItem&& item) {
        ListItem& row = items.emplace_back();
        row.kind = ListItem::Kind::Workspace;
        row.workspace = std::move(item);
    });
    return items;
}
