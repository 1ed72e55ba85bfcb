// The application state and its per-frame update: sizes the window to the
// current screen, installs the theme, handles Escape, draws the screen and
// starts what the user chose.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "access/describe.h"
#include "config/config.h"
#include "frame/frame.h"
#include "look/fonts.h"
#include "screens/screens.h"
#include "shell/window_settings.h"

// Starting entries. main hands over the one that starts real processes
// (the launcher module); tests record.
struct EntryLauncher {
    virtual ~EntryLauncher() = default;
    virtual void launch_tool(const ToolEntry& tool) = 0;
    virtual void launch_game(const std::string& steam, const GameEntry& game) = 0;
    virtual void launch_workspace(const WorkspaceEntry& workspace) = 0;
};

// search_text, selected_index and view_mode come from ScreenState.
struct LauncherApp : ScreenState {
    Config config;
    ScreenDescriber describer;

    // Once per frame, between the toolkit's NewFrame and Render; then, for
    // a screen reader, describes the screen the frame left.
    void update(Frame& frame, EntryLauncher& launcher);

private:
    void update_screen(Frame& frame, EntryLauncher& launcher);
};

// Starts the entry of a row (games through the configured Steam client).
void launch_row(EntryLauncher& launcher, const Config& config, const ListRow& row);

// Takes the loaded configuration; sets up nothing else.
std::unique_ptr<LauncherApp> create_app(Config config);

// The window as main describes it to the shell.
WindowSettings launcher_window_settings(const Sizes& sizes);

// What the fonts must hold for this configuration: the screens' texts, the
// configured names, the heading and item sizes.
FontRequest launcher_font_request(const Config& config);

// max(count * (item + spacing) + padding * 6, window_height) in 32-bit floats,
// in that order; a NaN loses to the other operand of the max.
float inner_height(size_t row_count, const Sizes& sizes);

// Rows of the current mode: 4 on the menu, else the list's length or 1 when empty.
size_t row_count(const LauncherApp& app);
