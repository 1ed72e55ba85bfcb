#include "main/app.h"

#include <cmath>
#include <utility>

#include "list_manager/list_manager.h"
#include "screens/screens.h"
#include "screens/theme.h"

std::unique_ptr<LauncherApp> create_app(Config config)
{
    auto app = std::make_unique<LauncherApp>();
    app->config = std::move(config);
    return app;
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
ListRows build_rows(const LauncherApp& app)
{
    switch (app.view_mode) {
    case ViewMode::Tools: return tool_items(app.config, app.search_text);
    case ViewMode::Games: return game_items(app.config, app.search_text);
    case ViewMode::Workspaces: return workspace_items(app.config, app.search_text);
    default: return all_items(app.config, app.search_text);
    }
}

size_t rows_size(const ListRows& rows)
{
    return std::visit([](const auto& list) { return list.size(); }, rows);
}

}  // namespace

size_t row_count(const LauncherApp& app)
{
    if (app.view_mode == ViewMode::Menu)
        return 4;
    const size_t n = rows_size(build_rows(app));
    return n == 0 ? 1 : n;
}

void LauncherApp::update(Frame& frame)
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

    const ListRows rows = build_rows(*this);
    if (selected_index >= rows_size(rows))
        selected_index = 0;
    begin_central_panel(panel);
    draw_list_screen(frame, *this, rows, list_style(config.settings.visuals, view_mode));
    end_central_panel();
}
