// The menu, the list screens and the theme, driven headless.
#include <gtest/gtest.h>

#include <cmath>

#include "imgui_internal.h"
#include "screens/gui_harness.h"
#include "look/label.h"
#include "screens/screens.h"
#include "look/theme.h"

namespace {

// Runs the menu, list and panel drawing code through whole Dear ImGui frames and checks the labels
// drawn, the application state, the launches and the window requests. A ScreenRun keeps one Gui
// and one LauncherApp, so successive menu or list calls on it act as successive frames: selection,
// search text and recorded launches carry over, while the labels start empty. List tests describe
// rows as ListItem records, which configure turns into configuration entries before drawing. The
// theme tests work without ScreenRun and read the style, the panel or the finished vertices. The
// five colours differ, so a label's colour tells its role.
constexpr Color text_colour{200, 200, 200}, selected_colour{255, 200, 0}, available_colour{0, 200, 0},
    missing_colour{200, 0, 0}, background_colour{0, 0, 0};

// The one configuration behind the screens under test. The checks rely on its numbers: 24 is the
// size expected of the menu heading, 20 that of entries and rows, and the last 10 is the panel's
// inner margin.
Visuals visuals()
{
    Visuals v;
    v.colors = {background_colour, text_colour, selected_colour, available_colour, missing_colour};
    v.sizes = {400, 100, 24, 20, 10, 10};
    return v;
}

// Draws one screen inside the central panel, as the frame cycle does, and
// records the labels and commands.
struct ScreenRun {
    Gui gui;
    RecordingWindow window;
    RecordingLauncher launcher;
    LauncherApp app;
    std::vector<DrawnLabel> labels;

    ScreenRun() { observe_labels(&labels); }
    // A destructor body runs before the members are destroyed, so the observer lets go of the
    // vector while it still exists. Without this, labels drawn by a later test that has no
    // ScreenRun would go to a dead address.
    ~ScreenRun() { observe_labels(nullptr); }

    void menu(const FrameInput& input)
    {
        // Leaves just this frame's labels, so tests can count them and index from 0.
        labels.clear();
        Frame frame{input, &window};
        gui.frame(input, [&] {
            begin_central_panel(panel_frame(visuals().colors, visuals().sizes));
            draw_menu(frame, app, menu_style(visuals()));
            end_central_panel();
        });
    }

    // The rows as records, as a test writes them: they become the
    // configuration's entries, their availability made real on the file
    // system ("/" is there, the other path is not), and rows referring to them.
    std::vector<ListRow> configure(const std::vector<ListItem>& items)
    {
        const std::string there = "/", missing = "/nonexistent/zyl_screens_test";
        RunItems& run = app.config.run_items;
        // Each call starts from an empty configuration. Otherwise a second frame on the same
        // ScreenRun would add its entries behind the first frame's.
        run = RunItems{};
        std::vector<ListRow> rows;
        for (const ListItem& item : items) {
            switch (item.kind) {
            case ListItem::Kind::Tool: {
                ToolEntry entry = item.tool.entry;
                // Overwrites whatever path the test wrote, so the flag alone decides whether the
                // tool is found.
                entry.validate_path = item.tool.is_available ? there : missing;
                // The row is added before its entry, while size() is still the index the entry is
                // about to get. Indices count per kind: a tool, a game and a workspace in one list
                // all get index 0.
                rows.push_back({item.kind, run.tools.size()});
                run.tools.push_back(entry);
                break;
            }
            case ListItem::Kind::Game: {
                GameEntry entry = item.game.entry;
                // An appid by itself is taken to make a game available, so a missing game must
                // lose its appid as well as get the bad path. An available game with an appid is
                // left as written, and one without gets the path that exists.
                if (!item.game.is_available)
                    entry.steam_appid.reset(), entry.path = missing;
                else if (!entry.steam_appid)
                    entry.path = there;
                rows.push_back({item.kind, run.games.size()});
                run.games.push_back(entry);
                break;
            }
            case ListItem::Kind::Workspace:
                rows.push_back({item.kind, run.workspaces.size()});
                // The workspace's is_available flag is dropped here, as nothing in the entry is
                // set from it.
                run.workspaces.push_back(item.workspace.entry);
                break;
            }
        }
        return rows;
    }

    // Draws one frame of a list screen and carries out the choice it returns. The items are
    // configured anew each time, but app keeps its selection and search text, which is what lets
    // the search tests type over several frames. The held keys go to the Gui directly, apart from
    // the flags in input.
    void list(const FrameInput& input, const std::vector<ListItem>& items, ViewMode mode,
              const std::vector<int>& held = {})
    {
        labels.clear();
        const std::vector<ListRow> rows = configure(items);
        Frame frame{input, &window};
        gui.frame(input, [&] {
            begin_central_panel(panel_frame(visuals().colors, visuals().sizes));
            // The choice is an index into rows, not into the configuration, and is empty when this
            // frame launches nothing. The row it names then gives the kind and the index within
            // that kind.
            const std::optional<size_t> chosen =
                draw_list_screen(frame, app, app.config, rows, list_style(visuals(), mode));
            end_central_panel();
            if (chosen) {  // as the frame cycle does with a choice
                launch_row(launcher, app.config, rows[*chosen]);
                window.close();
            }
        }, held);
    }

    // The labels drawn at the configured item size, i.e. the rows or entries.
    std::vector<DrawnLabel> items() const
    {
        // Bold type keeps the search prompt out, since it is drawn as plain body text. The size is
        // the configured value passed through unchanged, so an exact float comparison holds.
        std::vector<DrawnLabel> out;
        for (const DrawnLabel& label : labels)
            if (label.strong && label.size == visuals().sizes.item_font_size)
                out.push_back(label);
        return out;
    }
};

// Rows of one kind as the screens get them.
template <class Item>
std::vector<ListItem> as_rows(const std::vector<Item>& items)
{
    std::vector<ListItem> rows(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        // The branch has to be chosen at compile time: with a plain if, assigning a ToolItem to
        // the game or workspace member would also have to compile. Any type other than ToolItem
        // and GameItem lands in the workspace branch.
        if constexpr (std::is_same_v<Item, ToolItem>) {
            rows[i].kind = ListItem::Kind::Tool;
            rows[i].tool = items[i];
        } else if constexpr (std::is_same_v<Item, GameItem>) {
            rows[i].kind = ListItem::Kind::Game;
            rows[i].game = items[i];
        } else {
            rows[i].kind = ListItem::Kind::Workspace;
            rows[i].workspace = items[i];
        }
    }
    return rows;
}

// Builds tool rows from name and availability pairs. The paths and commands are fillers: configure
// replaces the validation path, and the recorded launches are compared by name.
std::vector<ListItem> tools(std::initializer_list<std::pair<const char*, bool>> rows)
{
    std::vector<ToolItem> out;
    for (const auto& [name, available] : rows)
        out.push_back({{name, "/p", std::string("cmd ") + name}, available});
    return as_rows(out);
}

// Labels are compared byte for byte, so these are the bare code points with no variation selector
// after them. A label is the symbol, one space and the name, as in the folder symbol followed by "
// W1".
const std::string clipboard = "\U0001F4CB", gamepad = "\U0001F3AE", hammer = "\U0001F6E0", folder = "\U0001F4C1";

}  // namespace

// ---- Menu -------------------------------------------------------------------

TEST(Menu, DrawsHeadingAndCategoriesInMenuOrderWithTheHighlight)
{
    ScreenRun run;
    // The index counts categories from 0 and leaves out the heading, so 2 is Tools, which is
    // labels[3].
    run.app.selected_index = 2;
    run.menu({});
    // An assertion rather than an expectation, because the lines below index up to labels[4].
    ASSERT_EQ(run.labels.size(), 5u);
    EXPECT_EQ(run.labels[0].text, "ZYL_RUN");
    EXPECT_EQ(run.labels[0].size, 24.0f);
    EXPECT_TRUE(run.labels[0].strong);
    EXPECT_EQ(run.labels[0].colour, opaque(text_colour));
    const std::vector<std::string> expected{clipboard + " All", gamepad + " Games", hammer + " Tools",
                                            folder + " Workspaces"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(run.labels[i + 1].text, expected[i]);
        EXPECT_EQ(run.labels[i + 1].size, 20.0f);
        EXPECT_TRUE(run.labels[i + 1].strong);
        EXPECT_EQ(run.labels[i + 1].colour, opaque(i == 2 ? selected_colour : text_colour)) << i;
    }
}

TEST(Menu, EnterOpensTheCategoryOfTheHighlightedEntry)
{
    // The menu position and the number of the mode are separate things: Games is at position 1 but
    // has number 3, and Tools is at 2 with number 2. The numbers are pinned here as well as the
    // names.
    const struct {
        size_t index;
        ViewMode mode;
        int number;
    } cases[] = {{0, ViewMode::All, 1}, {1, ViewMode::Games, 3}, {2, ViewMode::Tools, 2}, {3, ViewMode::Workspaces, 4}};
    for (const auto& c : cases) {
        ScreenRun run;
        run.app.selected_index = c.index;
        // Leftover text from an earlier search must be gone once a category is opened with Enter,
        // or the new list would start out with it.
        run.app.search_text = "old";
        // The first three flags of keys are up, down and enter.
        run.menu(keys(false, false, true, false));
        EXPECT_EQ(run.app.view_mode, c.mode) << c.index;
        EXPECT_EQ(static_cast<int>(run.app.view_mode), c.number);
        EXPECT_EQ(run.app.search_text, "");
        EXPECT_EQ(run.app.selected_index, 0u);
    }
}

TEST(Menu, ArrowsWrapAroundAndDownComesBeforeUp)
{
    // With four categories the positions run from 0 to 3, so down from 3 gives 0 and up from 0
    // gives 3. In the last case down moves to 1 and up brings it back to 0.
    const struct {
        size_t from;
        bool up, down;
        size_t to;
    } cases[] = {
        {0, false, true, 1}, {3, false, true, 0}, {0, true, false, 3}, {2, true, false, 1},
        {3, true, true, 3},  // down wraps to 0, then up wraps back to 3
        {0, true, true, 0},
    };
    for (const auto& c : cases) {
        ScreenRun run;
        run.app.selected_index = c.from;
        run.menu(keys(c.up, c.down, false, false));
        EXPECT_EQ(run.app.selected_index, c.to) << c.from << " up " << c.up << " down " << c.down;
        EXPECT_EQ(run.app.view_mode, ViewMode::Menu);
    }
}

TEST(Menu, HighlightMoveShowsFromTheNextFrame)
{
    ScreenRun run;
    // The highlight starts at 0. The key moves it to 1, but this frame's labels were drawn from
    // the old value, so All still has the selected colour.
    run.menu(keys(false, true, false, false));
    EXPECT_EQ(run.labels[1].colour, opaque(selected_colour));  // drawn before the key
    run.menu({});
    EXPECT_EQ(run.labels[1].colour, opaque(text_colour));
    EXPECT_EQ(run.labels[2].colour, opaque(selected_colour));
}

// Every character of the frame is kept, in order (taking only the first text
// event lost the rest of a fast burst).
TEST(Menu, AllTextOfTheFrameOpensAllAndBeatsEnter)
{
    ScreenRun run;
    // Games is highlighted so that the two outcomes can be told apart: Enter alone would open
    // Games, while typed text opens All. The empty event adds nothing, which leaves "xy".
    run.app.selected_index = 1;
    FrameInput input = typed({"", "x", "y"});
    input.enter = true;
    run.menu(input);
    EXPECT_EQ(run.app.view_mode, ViewMode::All);
    EXPECT_EQ(run.app.search_text, "xy");
    EXPECT_EQ(run.app.selected_index, 0u);
    EXPECT_EQ(run.window.holds, 1);  // the list's field is not ready for editing keys yet
}

TEST(Menu, EmptyTextEventsChangeNothing)
{
    ScreenRun run;
    // An event with no characters does not count as typing, so the menu stays open instead of
    // switching to All.
    run.menu(typed({"", ""}));
    EXPECT_EQ(run.app.view_mode, ViewMode::Menu);
    EXPECT_EQ(run.app.search_text, "");
}

// ---- List screens -----------------------------------------------------------

TEST(ListScreen, SearchRowIsABodyPromptInTheTextColour)
{
    ScreenRun run;
    run.list({}, tools({{"A", true}}), ViewMode::Tools);
    ASSERT_FALSE(run.labels.empty());
    EXPECT_EQ(run.labels[0].text, "> ");
    EXPECT_FALSE(run.labels[0].strong);
    EXPECT_EQ(run.labels[0].colour, opaque(text_colour));
}

TEST(ListScreen, ArrowsWrapAroundTheRows)
{
    // The wrap depends on the row count: up from 0 gives 2 with three rows, and a single row leads
    // back to itself. With both keys at row 2, down wraps to 0 and up then wraps back to 2.
    const struct {
        size_t rows, from;
        bool up, down;
        size_t to;
    } cases[] = {
        {3, 0, false, true, 1}, {3, 2, false, true, 0}, {3, 0, true, false, 2}, {3, 1, true, false, 0},
        {1, 0, false, true, 0}, {1, 0, true, false, 0}, {3, 2, true, true, 2},
    };
    for (const auto& c : cases) {
        ScreenRun run;
        std::vector<ToolItem> rows;
        for (size_t i = 0; i < c.rows; ++i)
            rows.push_back({{"T" + std::to_string(i), "", ""}, true});
        run.app.selected_index = c.from;
        run.list(keys(c.up, c.down, false, false), as_rows(rows), ViewMode::Tools);
        EXPECT_EQ(run.app.selected_index, c.to) << c.rows << " rows from " << c.from;
    }
}

TEST(ListScreen, RowColoursFollowAvailabilityExceptOnWorkspaces)
{
    ScreenRun run;
    run.app.selected_index = 1;
    // The selected row is an unavailable one on purpose: its colour must be the selection's, not
    // the missing one. The rows around it show the two colours that availability gives.
    run.list({}, tools({{"here", true}, {"chosen", false}, {"gone", false}}), ViewMode::Tools);
    auto rows = run.items();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].colour, opaque(available_colour));
    EXPECT_EQ(rows[1].colour, opaque(selected_colour));
    EXPECT_EQ(rows[2].colour, opaque(missing_colour));

    // Workspace rows never look missing, whatever their flag says.
    std::vector<WorkspaceItem> workspaces{{{"W0", {}}, false}, {{"W1", {}}, false}, {{"W2", {}}, true}};
    run.app.selected_index = 2;
    run.list({}, as_rows(workspaces), ViewMode::Workspaces);
    rows = run.items();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].colour, opaque(available_colour));
    EXPECT_EQ(rows[1].colour, opaque(available_colour));
    EXPECT_EQ(rows[2].colour, opaque(selected_colour));
    for (const DrawnLabel& row : rows)
        EXPECT_TRUE(row.strong);
}

TEST(ListScreen, AllRowsCarryTheKindPrefixAndFlag)
{
    // One row of each kind in a single list, so each refers to index 0 of its own kind and a
    // mix-up of kinds would show in the name. The game has neither appid nor path, so configure
    // gives it the path that exists.
    std::vector<ListItem> rows(3);
    rows[0].kind = ListItem::Kind::Tool;
    rows[0].tool = {{"T1", "", ""}, false};
    rows[1].kind = ListItem::Kind::Game;
    rows[1].game = {{"G1", std::nullopt, std::nullopt}, true};
    rows[2].kind = ListItem::Kind::Workspace;
    rows[2].workspace = {{"W1", {}}, true};
    ScreenRun run;
    run.app.selected_index = 2;
    run.list({}, rows, ViewMode::All);
    const auto drawn = run.items();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].text, hammer + " T1");
    EXPECT_EQ(drawn[0].colour, opaque(missing_colour));
    EXPECT_EQ(drawn[1].text, gamepad + " G1");
    EXPECT_EQ(drawn[1].colour, opaque(available_colour));
    EXPECT_EQ(drawn[2].text, folder + " W1");
    EXPECT_EQ(drawn[2].colour, opaque(selected_colour));
}

TEST(ListScreen, EnterLaunchesTheSelectedRowThenCloses)
{
    std::vector<ListItem> all(3);
    all[0].kind = ListItem::Kind::Tool;
    all[0].tool = {{"T1", "", ""}, false};
    all[1].kind = ListItem::Kind::Game;
    all[1].game = {{"G1", std::string("620"), std::nullopt}, true};
    all[2].kind = ListItem::Kind::Workspace;
    all[2].workspace = {{"W1", {"a", "b"}}, true};
    // Two missing games, with the second one selected: it must still be launched, and by its own
    // row rather than the first.
    const std::vector<GameItem> games{{{"G0", std::nullopt, std::string("/x")}, false}, {{"G9", std::nullopt, std::nullopt}, false}};

    const struct {
        std::vector<ListItem> rows;
        ViewMode mode;
        size_t index;
        std::string call;
    } cases[] = {
        {all, ViewMode::All, 0, "tool T1"},  // started although missing
        {all, ViewMode::All, 1, "game /steam G1"},
        {all, ViewMode::All, 2, "workspace W1"},
        {as_rows(games), ViewMode::Games, 1, "game /steam G9"},
        {tools({{"A", true}, {"B", true}}), ViewMode::Tools, 1, "tool B"},
        {as_rows(std::vector<WorkspaceItem>{{{"W", {}}, true}}), ViewMode::Workspaces, 0, "workspace W"},
    };
    for (const auto& c : cases) {
        ScreenRun run;
        // The configured Steam path is handed to the launcher with a game, so it appears in the
        // recorded call as "game /steam G1".
        run.app.config.settings.paths.steam = "/steam";
        run.app.selected_index = c.index;
        run.list(keys(false, false, true, false), c.rows, c.mode);
        // Comparing the whole list also proves that one Enter causes exactly one launch.
        EXPECT_EQ(run.launcher.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(run.window.closes, 1) << c.call;
    }
}

TEST(ListScreen, EnterWithoutARowDoesNothing)
{
    ScreenRun run;
    // With no rows, even the initial selection 0 is out of range. The recorders keep counting
    // across both frames, so the checks at the end cover this one too.
    run.list(keys(false, false, true, false), {}, ViewMode::Tools);
    run.app.selected_index = 5;  // not below the row count
    run.list(keys(false, false, true, false), tools({{"A", true}}), ViewMode::Tools);
    EXPECT_TRUE(run.launcher.calls.empty());
    EXPECT_EQ(run.window.closes, 0);
}

TEST(ListScreen, ArrowsMoveBeforeEnterLaunches)
{
    ScreenRun run;
    // Down and Enter arrive in the same frame. The selection goes from 0 to 1 first, so B is
    // launched and not A.
    FrameInput input = keys(false, true, true, false);
    run.list(input, tools({{"A", true}, {"B", true}}), ViewMode::Tools);
    EXPECT_EQ(run.launcher.calls, std::vector<std::string>{"tool B"});
}

TEST(ListScreen, ClicksOnRowsDoNothing)
{
    ScreenRun run;
    const auto rows = tools({{"A", true}, {"B", true}, {"C", true}});
    run.list({}, rows, ViewMode::Tools);
    ImGuiIO& io = ImGui::GetIO();
    // The step of 7 is well below the row font size of 20, so no row is jumped over. Press and
    // release need a frame each, because Dear ImGui detects a click from the change of button
    // state between frames.
    for (float y = 0; y < 300; y += 7) {  // press and release over every row
        io.MousePos = ImVec2(40, y);
        io.MouseDown[0] = true;
        run.list({}, rows, ViewMode::Tools);
        io.MouseDown[0] = false;
        run.list({}, rows, ViewMode::Tools);
    }
    EXPECT_EQ(run.app.selected_index, 0u);
    EXPECT_TRUE(run.launcher.calls.empty());
}

// The search field: what is typed on the menu is kept and typing goes on
// after it, although the field only becomes active a frame later and Dear
// ImGui selects everything when it activates a field by code.
TEST(SearchField, TypingContinuesAfterTheMenuText)
{
    ScreenRun run;
    run.app.search_text = "d";
    const auto rows = tools({{"Docs", true}});
    // Text arriving in the very first frame must not be lost, although the field is not active
    // yet: "d" becomes "do".
    run.list(typed({"o"}), rows, ViewMode::All);
    run.list(typed({"c"}), rows, ViewMode::All);
    // A frame without input gives the select-all on activation time to take effect. If that
    // selection survived, the next letter would replace "doc" and leave just "s".
    run.list({}, rows, ViewMode::All);
    run.list(typed({"s"}), rows, ViewMode::All);
    EXPECT_EQ(run.app.search_text, "docs");
}

TEST(SearchField, BackspaceAndLongTextEditTheSearch)
{
    ScreenRun run;
    const auto rows = tools({{"A", true}});
    // Two idle frames let the field become active, so the text below goes through ordinary
    // editing.
    run.list({}, rows, ViewMode::Tools);
    run.list({}, rows, ViewMode::Tools);
    const std::string long_text(300, 'k');  // beyond any initial buffer
    run.list(typed({long_text}), rows, ViewMode::Tools);
    run.list(typed({"\xC3\xA4"}), rows, ViewMode::Tools);  // a two-byte character
    EXPECT_EQ(run.app.search_text, long_text + "\xC3\xA4");
    // One backspace must remove the whole character, both of its bytes, and leave the 300 letters.
    // Removing a single byte would leave broken UTF-8 behind.
    run.list({}, rows, ViewMode::Tools, {key_backspace});
    EXPECT_EQ(run.app.search_text, long_text);
}

TEST(SearchField, EnterInTheFieldStillLaunches)
{
    ScreenRun run;
    const auto rows = tools({{"A", true}});
    run.list({}, rows, ViewMode::Tools);
    run.list({}, rows, ViewMode::Tools);
    // Enter is given twice, as the screen's own flag and as a key the focused text field sees. The
    // field must not swallow it, and the two together must still make one launch and one close.
    run.list(keys(false, false, true, false), rows, ViewMode::Tools, {key_enter});
    EXPECT_EQ(run.launcher.calls, std::vector<std::string>{"tool A"});
    EXPECT_EQ(run.window.closes, 1);
}

// ---- Theme ------------------------------------------------------------------

TEST(Theme, BackgroundsAreTransparentAndStrokesAsListed)
{
    ImGuiStyle style;
    build_theme(style);
    for (ImGuiCol slot : {ImGuiCol_WindowBg, ImGuiCol_ChildBg, ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered,
                          ImGuiCol_FrameBgActive, ImGuiCol_TableRowBgAlt})
        EXPECT_EQ(style.Colors[slot].w, 0.0f) << slot;
    // The style holds channels as floats from 0 to 1. Rounding is needed because 60 / 255 * 255
    // may come out just below 60, and a plain cast would then give 59.
    const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    EXPECT_EQ(byte(style.Colors[ImGuiCol_Separator].x), 60);
    EXPECT_EQ(byte(style.Colors[ImGuiCol_Separator].w), 255);
    EXPECT_EQ(byte(style.Colors[ImGuiCol_TextSelectedBg].y), 92);
    EXPECT_EQ(byte(style.Colors[ImGuiCol_TextSelectedBg].z), 128);
    EXPECT_EQ(style.WindowRounding, 6.0f);
    EXPECT_EQ(style.PopupRounding, 6.0f);
    EXPECT_EQ(style.FrameRounding, 2.0f);
    EXPECT_EQ(style.WindowBorderSize, 1.0f);
}

TEST(Theme, PanelFrameIsOpaqueWithMarginsFromTheConfiguration)
{
    // The first colour is the background and becomes the fill; the second is the text colour and
    // becomes the border. Their values differ, so a swap would be noticed.
    Colors colors{{0, 0, 0}, {1, 2, 3}, {}, {}, {}};
    Sizes sizes{400, 100, 24, 20, 10, 7};
    const PanelFrame frame = panel_frame(colors, sizes);
    EXPECT_EQ(frame.fill, IM_COL32(0, 0, 0, 255));  // black, never see-through
    EXPECT_EQ(frame.stroke, IM_COL32(1, 2, 3, 255));
    EXPECT_EQ(frame.stroke_width, 1.0f);
    EXPECT_EQ(frame.inner_margin, 7.0f);
    EXPECT_EQ(frame.outer_margin, 1.0f);
    EXPECT_EQ(frame.corner_radius, 0.0f);
}

TEST(Theme, CentralPanelCoversTheWindowInsideTheOuterMargin)
{
    Gui gui(300, 200);
    ImVec2 pos, size, content;
    gui.frame({}, [&] {
        begin_central_panel(panel_frame(visuals().colors, {300, 100, 24, 20, 10, 0}));
        // Position, size and cursor belong to the current window, so they must be read before the
        // panel ends. The expected size is 300 by 200 less 1 on both sides, and the content starts
        // at 1 of margin plus 1 of border.
        pos = ImGui::GetWindowPos();
        size = ImGui::GetWindowSize();
        content = ImGui::GetCursorScreenPos();
        end_central_panel();
    });
    EXPECT_EQ(pos.x, 1.0f);
    EXPECT_EQ(pos.y, 1.0f);
    EXPECT_EQ(size.x, 298.0f);
    EXPECT_EQ(size.y, 198.0f);
    EXPECT_EQ(content.x, 2.0f);  // padding 0: right inside the 1-point border
    EXPECT_EQ(content.y, 2.0f);
}

TEST(Theme, PanelFillAndLabelColourReachTheVertices)
{
    Gui gui;
    gui.frame({}, [&] {
        begin_central_panel(panel_frame({{10, 20, 30}, {40, 50, 60}, {}, {}, {}}, visuals().sizes));
        strong_label("Hello", IM_COL32(70, 80, 90, 255), 20);
        end_central_panel();
    });
    // Collects the vertex colours of all draw lists once the frame is finished. Other colours may
    // be among them, such as those of softened edges, so the checks ask whether the three distinct
    // colours occur, not whether they are the only ones.
    std::vector<ImU32> seen;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer)
            seen.push_back(v.col);
    auto has = [&](ImU32 c) { return std::find(seen.begin(), seen.end(), c) != seen.end(); };
    EXPECT_TRUE(has(IM_COL32(10, 20, 30, 255)));
    EXPECT_TRUE(has(IM_COL32(40, 50, 60, 255)));
    EXPECT_TRUE(has(IM_COL32(70, 80, 90, 255)));
}
