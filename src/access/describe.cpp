/*
 * Turns the screen's state into a view that a client can read row by row.
 * ScreenDescriber::describe compares the state with what it kept from its last call, then rebuilds
 * the rows, reuses them under a new highlight, or returns nothing. The rows sit behind one
 * AccessRows interface, with fixed menu entries or a list's results, and put their texts together
 * only in row().
 */
#include "access/describe.h"

#include <utility>
#include <vector>

#include "list_manager/list_manager.h"

namespace {

struct MenuRows final : AccessRows {
    size_t size() const override { return menu_entry_count; }
    AccessRow row(size_t index) const override
    {
        // An index past the end gives an empty row, not a read out of bounds.
        if (index >= menu_entry_count)
            return {};
        return {std::string(screen_word(menu_entry_mode(index))), position_text(index, menu_entry_count), false};
    }
};

// A list's rows as list_rows gave them; names and availability read from
// the configuration when asked.
struct ListRows final : AccessRows {
    // Not owned, and read at each row() call, so it must live as long as these rows do.
    const Config* config = nullptr;
    std::vector<ListRow> rows;
    bool kinds = false;  // the All list says each row's kind

    size_t size() const override { return rows.size(); }
    AccessRow row(size_t index) const override
    {
        AccessRow out;
        if (index >= rows.size())
            return out;
        const ListRow& row = rows[index];
        out.name = row_name(*config, row);
        out.missing = !row_available(*config, row);
        if (kinds)
            out.description = row.kind == ListItem::Kind::Game        ? "Game, "
                              : row.kind == ListItem::Kind::Workspace ? "Workspace, "
                                                                      : "Tool, ";
        // For a game at index 2 of 12 that is unavailable, the All list gives "Game, 3 of 12,
        // missing"; other lists leave out the kind.
        out.description += position_text(index, rows.size());
        if (out.missing)
            out.description += ", missing";
        return out;
    }
};

}  // namespace

std::string count_text(size_t count)
{
    if (count == 0)
        return "no results";
    return std::to_string(count) + (count == 1 ? " result" : " results");
}

std::string position_text(size_t index, size_t count)
{
    return std::to_string(index + 1) + " of " + std::to_string(count);
}

std::optional<AccessView> ScreenDescriber::describe(const Config& config, const ScreenState& state,
                                                    std::string_view window_name)
{
    const bool menu = state.view_mode == ViewMode::Menu;
    // Only a change of screen or of search text changes the rows.
    if (!made_ || state.view_mode != mode_ || (!menu && state.search_text != search_text_)) {
        if (menu) {
            rows_ = std::make_shared<MenuRows>();
        } else {
            // A new object, not the old one refilled: a view given out earlier may still refer to
            // those rows.
            auto rows = std::make_shared<ListRows>();
            rows->config = &config;
            rows->rows = list_rows(config, list_category(state.view_mode), state.search_text);
            rows->kinds = state.view_mode == ViewMode::All;
            rows_ = std::move(rows);
        }
    } else if (state.selected_index == highlighted_) {
        return std::nullopt;
    }
    made_ = true;
    mode_ = state.view_mode;
    search_text_ = menu ? std::string() : state.search_text;
    // Kept as the state gives it, before shown_selection, because the next call compares it with
    // the raw index.
    highlighted_ = state.selected_index;

    AccessView view;
    view.window_name = window_name;
    view.screen_name = screen_word(state.view_mode);
    view.menu = menu;
    view.rows = rows_;
    const size_t n = rows_->size();
    view.list_name = view.screen_name;
    if (!menu) {
        view.search_text = state.search_text;
        view.count = count_text(n);
        view.list_name += ", " + view.count;  // said with the list, as it changes
    }
    // With no rows there is no index to highlight, so shown_selection is called only with a count
    // above zero.
    view.highlighted = n == 0 ? AccessView::no_row : shown_selection(state.selected_index, n);
    return view;
}
