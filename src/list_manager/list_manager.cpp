#include "list_manager/list_manager.h"

#include <utility>

#include "platform/platform.h"
#include "text/lower.h"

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

bool available(const ToolEntry& tool) { return path_exists(tool.validate_path); }
bool available(const WorkspaceEntry&) { return true; }
bool available(const GameEntry& game)
{
    if (game.steam_appid)
        return true;  // Steam starts it; whatever the id, there is nothing to look for
    if (game.path)
        return path_exists(*game.path);
    return false;
}

void set_row(ListItem& row, ToolEntry entry, bool is_available)
{
    row.kind = ListItem::Kind::Tool;
    row.tool = {std::move(entry), is_available};
}
void set_row(ListItem& row, GameEntry entry, bool is_available)
{
    row.kind = ListItem::Kind::Game;
    row.game = {std::move(entry), is_available};
}
void set_row(ListItem& row, WorkspaceEntry entry, bool is_available)
{
    row.kind = ListItem::Kind::Workspace;
    row.workspace = {std::move(entry), is_available};
}

// Availability is decided for every entry, kept or not, so the file-system
// work is the same whatever the search text.
template <class Entry>
void add_rows(const std::vector<Entry>& entries, NameFilter& filter, std::vector<ListItem>& rows)
{
    for (const Entry& entry : entries) {
        const bool is_available = available(entry);
        if (filter.keeps(entry.name))
            set_row(rows.emplace_back(), entry, is_available);
    }
}

template <class Item, class Member>
std::vector<Item> rows_of_kind(const Config& config, Category category, const std::string& search_text, Member member)
{
    std::vector<Item> items;
    for (ListItem& row : list_items(config, category, search_text))
        items.push_back(std::move(row.*member));
    return items;
}

}  // namespace

bool path_exists(const std::string& path)
{
    return platform_path_exists(path);
}

std::vector<ListItem> list_items(const Config& config, Category category, const std::string& search_text)
{
    NameFilter filter(search_text);
    const RunItems& run = config.run_items;
    std::vector<ListItem> rows;
    if (filter.search.empty())
        rows.reserve(run.tools.size() + run.games.size() + run.workspaces.size());
    if (category == Category::All || category == Category::Tools)
        add_rows(run.tools, filter, rows);
    if (category == Category::All || category == Category::Games)
        add_rows(run.games, filter, rows);
    if (category == Category::All || category == Category::Workspaces)
        add_rows(run.workspaces, filter, rows);
    return rows;
}

std::vector<ToolItem> tool_items(const Config& config, const std::string& search_text)
{
    return rows_of_kind<ToolItem>(config, Category::Tools, search_text, &ListItem::tool);
}

std::vector<GameItem> game_items(const Config& config, const std::string& search_text)
{
    return rows_of_kind<GameItem>(config, Category::Games, search_text, &ListItem::game);
}

std::vector<WorkspaceItem> workspace_items(const Config& config, const std::string& search_text)
{
    return rows_of_kind<WorkspaceItem>(config, Category::Workspaces, search_text, &ListItem::workspace);
}

std::vector<ListItem> all_items(const Config& config, const std::string& search_text)
{
    return list_items(config, Category::All, search_text);
}
