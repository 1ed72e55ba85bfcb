// The menu and the four list screens. They draw with Dear ImGui, read keys and
// typed text from the Frame and never touch the window library. They change
// only the screen state and report what the user chose; the caller launches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "frame/frame.h"
#include "list_manager/list_manager.h"
#include "look/theme.h"

// The numbers are fixed; the menu shows the categories in another order.
enum class ViewMode : uint8_t { Menu = 0, All = 1, Tools = 2, Games = 3, Workspaces = 4 };

// What the screens read and change: the screen shown, the search text and
// the highlighted entry (shared by the menu and the lists).
struct ScreenState {
    std::string search_text;
    size_t selected_index = 0;
    ViewMode view_mode = ViewMode::Menu;
};

// The rows of a list mode (not the menu).
Category list_category(ViewMode mode);

// The highlighted row of a list of `count` rows: the selection, or the first
// row when the selection is past the end (after an edit of the search text).
size_t shown_selection(size_t selected_index, size_t count);

// The menu's entries, in the menu's order.
constexpr size_t menu_entry_count = 4;
ViewMode menu_entry_mode(size_t entry);
// An entry's word without its pictograph ("Games"): what a screen reader
// says of the entry and of its screen. "Menu" for the menu.
std::string_view screen_word(ViewMode mode);

struct MenuStyle {
    float heading_font_size = 0, item_font_size = 0, spacing = 0;
    Rgba text = 0, selected = 0;
};

struct ListStyle {
    float item_font_size = 0, spacing = 0;
    Rgba text = 0, selected = 0, available = 0;
    std::optional<Rgba> missing;  // absent on the Workspaces screen
    bool kind_prefix = false;     // the All list marks each row with its kind
};

// Every fixed text the screens draw (for the font atlas).
std::vector<std::string_view> screen_texts();

MenuStyle menu_style(const Visuals& visuals);
ListStyle list_style(const Visuals& visuals, ViewMode mode);

// Heading, the four categories; arrows, Enter and typed text.
void draw_menu(const Frame& frame, ScreenState& state, const MenuStyle& style);

// Search row, separator, rows; arrows. Returns the index of the row chosen
// with Enter, if any.
std::optional<size_t> draw_list_screen(const Frame& frame, ScreenState& state, const Config& config,
                                       const std::vector<ListRow>& rows, const ListStyle& style);
