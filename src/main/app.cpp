#include "main/app.h"

#include <cmath>
#include <utility>

#include "list_manager/list_manager.h"
#include "look/theme.h"

namespace {

constexpr const char* window_title = "zyl_run GUI";

}  // namespace

std::unique_ptr<LauncherApp> create_app(Config config)
{
    auto app = std::make_unique<LauncherApp>();
    app->config = std::move(config);
    return app;
}

WindowSettings launcher_window_settings(const Sizes& sizes)
{
    WindowSettings settings;
    settings.title = window_title;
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
std::vector<ListRow> build_rows(const LauncherApp& app)
{
    return list_rows(app.config, list_category(app.view_mode), app.search_text);
}

// The row count the window is sized for: 4 on the menu, else the rows or 1.
size_t sized_count(ViewMode mode, const std::vector<ListRow>& rows)
{
    if (mode == ViewMode::Menu)
        return 4;
    return rows.empty() ? 1 : rows.size();
}

}  // namespace

void launch_row(EntryLauncher& launcher, const Config& config, const ListRow& row)
{
    const RunItems& run = config.run_items;
    switch (row.kind) {
    case ListItem::Kind::Workspace: launcher.launch_workspace(run.workspaces[row.index]); break;
    case ListItem::Kind::Game: launcher.launch_game(config.settings.paths.steam, run.games[row.index]); break;
    default: launcher.launch_tool(run.tools[row.index]); break;
    }
}

size_t row_count(const LauncherApp& app)
{
    return sized_count(app.view_mode, app.view_mode == ViewMode::Menu ? std::vector<ListRow>{} : build_rows(app));
}

void LauncherApp::update(Frame& frame, EntryLauncher& launcher)
{
    update_screen(frame, launcher);
    if (frame.window->described())
        if (std::optional<AccessView> view = describer.describe(config, *this, window_title))
            frame.window->describe(std::move(*view));
}

void LauncherApp::update_screen(Frame& frame, EntryLauncher& launcher)
{
    const Sizes& sizes = config.settings.visuals.sizes;
    const Colors& colors = config.settings.visuals.colors;

    // Built once per frame, before the screen reads this frame's keys: an
    // edit shows in the rows, the selection and the size from the next frame.
    const std::vector<ListRow> rows = view_mode == ViewMode::Menu ? std::vector<ListRow>{} : build_rows(*this);
    // The formula, or what the panel's content needed in the last frame if
    // that is more (compact sizes leave the formula short of Dear ImGui's layout).
    const char* panel_id = view_mode == ViewMode::Menu ? "##menu" : "##list";
    const float formula = inner_height(sized_count(view_mode, rows), sizes);
    const float needed = central_panel_needed_height(panel_id);
    const float height = needed > formula ? needed : formula;
    frame.window->set_inner_size(sizes.window_width, height);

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
        begin_central_panel(panel, panel_id);
        draw_menu(frame, *this, menu_style(config.settings.visuals));
        end_central_panel();
        return;
    }

    selected_index = shown_selection(selected_index, rows.size());
    begin_central_panel(panel, panel_id);
    const std::optional<size_t> chosen =
        draw_list_screen(frame, *this, config, rows, list_style(config.settings.visuals, view_mode));
    end_central_panel();
    if (chosen) {
        // Whatever the launch's outcome, the window closes.
        launch_row(launcher, config, rows[*chosen]);
        frame.window->close();
    }
}
