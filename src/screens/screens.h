// The menu and the four list screens. They draw with Dear ImGui, read keys and
// typed text from the Frame and never touch the window library.
#pragma once

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "config/config.h"
#include "list_manager/list_manager.h"
#include "main/app.h"
#include "main/frame.h"

// Colours as Dear ImGui packs them, always opaque.
using Rgba = unsigned int;
Rgba opaque(Color color);

struct MenuStyle {
    float heading_font_size = 0, item_font_size = 0, spacing = 0;
    Rgba text = 0, selected = 0;
};

struct ListStyle {
    float item_font_size = 0, spacing = 0;
    Rgba text = 0, selected = 0, available = 0;
    std::optional<Rgba> missing;  // absent on the Workspaces screen
};

// The rows of one list screen; which alternative it holds is the category.
using ListRows = std::variant<std::vector<ToolItem>, std::vector<GameItem>,
                              std::vector<WorkspaceItem>, std::vector<ListItem>>;

// Every fixed text the screens draw (for the font atlas).
std::vector<std::string_view> screen_texts();

MenuStyle menu_style(const Visuals& visuals);
ListStyle list_style(const Visuals& visuals, ViewMode mode);

// Heading, the four categories; arrows, Enter and typed text.
void draw_menu(Frame& frame, LauncherApp& app, const MenuStyle& style);

// Search row, separator, rows; arrows, Enter launches and closes.
void draw_list_screen(Frame& frame, LauncherApp& app, const ListRows& rows, const ListStyle& style);
