/*
 * Turns the configured tools, games and workspaces into filtered rows, then into names,
 * availability or full records on request. All listing goes through list_rows, which matches names
 * only and yields a kind and a position. row_name, row_available and list_item resolve that
 * position in the configuration again, so they need the same configuration, with its lists
 * unchanged, that the rows were built from. No file system check happens until availability or a
 * record is asked for.
 */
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
        // An empty search keeps every entry, so the name need not be lower-cased at all.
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
    // The Steam id is tested before the path: a game with both counts as available even if its
    // path does not exist.
    if (game.steam_appid)
        return true;  // Steam starts it; whatever the id, there is nothing to look for
    if (game.path)
        return path_exists(*game.path);
    return false;
}

// The index stored is the position in the configured list, not among the matches: for "Git",
// "Vim", "Gimp" and the search "gi", the rows hold 0 and 2.
template <class Entry>
void add_rows(const std::vector<Entry>& entries, ListItem::Kind kind, NameFilter& filter, std::vector<ListRow>& rows)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (filter.keeps(entries[i].name))
            rows.push_back({kind, i});
}

// The category must be the one whose rows fill the chosen member. For a row of another kind,
// list_item leaves that member at its defaults, and an empty record would be returned.
template <class Item, class Member>
std::vector<Item> items_of_kind(const Config& config, Category category, const std::string& search_text,
                                Member member)
{
    std::vector<Item> items;
    for (const ListRow& row : list_rows(config, category, search_text))
        items.push_back(list_item(config, row).*member);
    return items;
}

}  // namespace

bool path_exists(const std::string& path)
{
    return platform_path_exists(path);
}

std::vector<ListRow> list_rows(const Config& config, Category category, const std::string& search_text)
{
    NameFilter filter(search_text);
    const RunItems& run = config.run_items;
    std::vector<ListRow> rows;
    // Without a search the total is an upper bound, reached for All; with 5 tools, 3 games and 2
    // workspaces, Tools reserves 10 and uses 5. With a search the number of matches is not known
    // beforehand, so the vector simply grows.
    if (filter.search.empty())
        rows.reserve(run.tools.size() + run.games.size() + run.workspaces.size());
    if (category == Category::All || category == Category::Tools)
        add_rows(run.tools, ListItem::Kind::Tool, filter, rows);
    if (category == Category::All || category == Category::Games)
        add_rows(run.games, ListItem::Kind::Game, filter, rows);
    if (category == Category::All || category == Category::Workspaces)
        add_rows(run.workspaces, ListItem::Kind::Workspace, filter, rows);
    return rows;
}

// The reference points into the configuration, so it must not outlive the entry. The index is not
// range-checked.
const std::string& row_name(const Config& config, const ListRow& row)
{
    const RunItems& run = config.run_items;
    switch (row.kind) {
    case ListItem::Kind::Game: return run.games[row.index].name;
    case ListItem::Kind::Workspace: return run.workspaces[row.index].name;
    default: return run.tools[row.index].name;
    }
}

bool row_available(const Config& config, const ListRow& row)
{
    const RunItems& run = config.run_items;
    switch (row.kind) {
    case ListItem::Kind::Game: return available(run.games[row.index]);
    case ListItem::Kind::Workspace: return available(run.workspaces[row.index]);
    default: return available(run.tools[row.index]);
    }
}

ListItem list_item(const Config& config, const ListRow& row)
{
    const RunItems& run = config.run_items;
    ListItem item;
    item.kind = row.kind;
    switch (row.kind) {
    case ListItem::Kind::Game: item.game = {run.games[row.index], available(run.games[row.index])}; break;
    case ListItem::Kind::Workspace: item.workspace = {run.workspaces[row.index], true}; break;
    default: item.tool = {run.tools[row.index], available(run.tools[row.index])}; break;
    }
    return item;
}

// Copies every matching entry and checks the availability of each, so the cost grows with the
// matches, unlike list_rows.
std::vector<ListItem> list_items(const Config& config, Category category, const std::string& search_text)
{
    std::vector<ListItem> items;
    for (const ListRow& row : list_rows(config, category, search_text))
        items.push_back(list_item(config, row));
    return items;
}

std::vector<ToolItem> tool_items(const Config& config, const std::string& search_text)
{
    return items_of_kind<ToolItem>(config, Category::Tools, search_text, &ListItem::tool);
}

std::vector<GameItem> game_items(const Config& config, const std::string& search_text)
{
    return items_of_kind<GameItem>(config, Category::Games, search_text, &ListItem::game);
}

std::vector<WorkspaceItem> workspace_items(const Config& config, const std::string& search_text)
{
    return items_of_kind<WorkspaceItem>(config, Category::Workspaces, search_text, &ListItem::workspace);
}

std::vector<ListItem> all_items(const Config& config, const std::string& search_text)
{
    return list_items(config, Category::All, search_text);
}
