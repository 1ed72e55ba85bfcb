#include "main/app.h"

#include <cmath>
#include <utility>

#include "list_manager/list_manager.h"
#include "look/theme.h"

std::unique_ptr<LauncherApp> create_app(Config config)
{
    auto app = std::make_unique<LauncherApp>();
    app->config = std::move(config);
    return app;
}

WindowSettings launcher_window_settings(const Sizes& sizes)
{
    WindowSettings settings;
    settings.title = "zyl_run GUI";
    settings.app_name = settings.title;
    settings.width = sizes.window_width;
    settings.height = sizes.window_height;
    return settings;
}

FontRequest launcher_font_request(const Config& config)
{
    FontRequest request;
    for (std::string_view text : screen_texts())
        request.texts.emplace_back(text);
    for (const ToolEntry& tool : config.run_items.tools)
        request.texts.push_back(tool.name);
    for (const GameEntry& game : config.run_items.games)
        request.texts.push_back(game.name);
    for (const WorkspaceEntry& workspace : config.run_items.workspaces)
        request.texts.push_back(workspace.name);
    const Sizes& sizes = config.settings.visuals.sizes;
    request.strong_sizes = {sizes.heading_font_size, sizes.item_font_size};
    return request;
}

float inner_height(size_t row_count, const Sizes& sizes)
{
    const float s = sizes.item_font_size + sizes.spacing;
    const float p = sizes.padding * 6.0f;
    float h = static_cast<float>(row_count) * s;
    h = h + p;
    if (std::isnan(h))
        return sizes.window_height;
    if (std::isnan(sizes.window_height))
        return h;
    return h > sizes.window_height ? h : sizes.window_height;
}

namespace {

// The rows of a list mode, built anew from config and search_text.
std::vector<ListItem> build_rows(const LauncherApp& app)
{
    return list_items(app.config, list_category(app.view_mode), app.search_text);
}

}  // namespace

void launch_row(EntryLauncher& launcher, const Config& config, const ListItem& row)
{
    switch (row.kind) {
    case ListItem::Kind::Workspace: launcher.launch_workspace(row.workspace.entry); break;
    case ListItem::Kind::Game: launcher.launch_game(config.settings.paths.steam, row.game.entry); break;
    default: launcher.launch_tool(row.tool.entry); break;
    }
}

size_t row_count(const LauncherApp& app)
{
    if (app.view_mode == ViewMode::Menu)
        return 4;
    const size_t n = build_rows(app).size();
    return n == 0 ? 1 : n;
}

void LauncherApp::update(Frame& frame, EntryLauncher& launcher)
{
    const Sizes& sizes = config.settings.visuals.sizes;
    const Colors& colors = config.settings.visuals.colors;

    const size_t count = row_count(*this);
    frame.window->set_inner_size(sizes.window_width, inner_height(count, sizes));

    apply_theme();

    if (frame.input.escape) {
        if (view_mode == ViewMode::Menu) {
            frame.window->close();
            return;
        }
        search_text.clear();
        selected_index = 0;
        view_mode = ViewMode::Menu;
        return;  // this frame shows only the clear colour
    }

    const PanelFrame panel = panel_frame(colors, sizes);
    if (view_mode == ViewMode::Menu) {
        begin_central_panel(panel);
        draw_menu(frame, *this, menu_style(config.settings.visuals));
        end_central_panel();
        return;
    }

    const std::vector<ListItem> rows = build_rows(*this);
    if (selected_index >= rows.size())
        selected_index = 0;
    begin_central_panel(panel);
    const std::optional<size_t> chosen =
        draw_list_screen(frame, *this, rows, list_style(config.settings.visuals, view_mode));
    end_central_panel();
    if (chosen) {
        // Whatever the launch's outcome, the window closes.
        launch_row(launcher, config, rows[*chosen]);
        frame.window->close();
    }
}
