// The application state and its per-frame update: sizes the window to the
// current screen, installs the theme, handles Escape and draws the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "config/config.h"
#include "main/frame.h"

// The numbers are fixed; the menu shows the categories in another order.
enum class ViewMode : uint8_t { Menu = 0, All = 1, Tools = 2, Games = 3, Workspaces = 4 };

struct LauncherApp {
    Config config;
    std::string search_text;
    size_t selected_index = 0;
    ViewMode view_mode = ViewMode::Menu;

    // Once per frame, between the toolkit's NewFrame and Render.
    void update(Frame& frame);
};

// Takes the loaded configuration; sets up nothing else.
std::unique_ptr<LauncherApp> create_app(Config config);

// max(count * (item + spacing) + padding * 6, window_height) in 32-bit floats,
// in that order; a NaN loses to the other operand of the max.
float inner_height(size_t row_count, const Sizes& sizes);

// Rows of the current mode: 4 on the menu, else the list's length or 1 when empty.
size_t row_count(const LauncherApp& app);
