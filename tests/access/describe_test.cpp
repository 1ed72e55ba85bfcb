// The accessible view: what it says of each screen, and that its highlighted
// row is what Enter starts, through the real frame cycle (headless Dear
// ImGui, real files for availability).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "access/describe.h"
#include "main/app.h"
#include "screens/gui_harness.h"

namespace fs = std::filesystem;

namespace {

// One path that exists and one that does not, in a directory named after the running test so that
// two tests do not share files. Make it inside a test body: current_test_info() is null outside
// one.
struct Scratch {
    fs::path dir;
    std::string present, absent;
    Scratch()
    {
        dir = fs::temp_directory_path()
              / ("zyl_access_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
        present = (dir / "here").string();
        absent = (dir / "gone").string();
        // Just `present` is written. `absent` stays a bare path, which is what turns its rows into
        // "missing" ones.
        std::ofstream(present) << "x";
    }
    ~Scratch()
    {
        // With an error_code a failed removal is ignored instead of throwing out of the
        // destructor, which would end the test program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Three tools, two games and one workspace, six rows on the All screen in that order. The expected
// rows, counts and positions below depend on these names: "o" is in five of them (not in Game),
// "oc" just in Docs and Dock.
Config sample(const Scratch& s)
{
    Config config;
    config.run_items.tools = {{"Docs", s.present, "docs"}, {"Dock", s.absent, "dock"}, {"Notes", s.present, "n"}};
    // Game has no path and is expected without "missing"; Lost game has nothing but a path, and
    // that one does not exist.
    config.run_items.games = {{"Game", std::string("42"), std::nullopt}, {"Lost game", std::nullopt, s.absent}};
    config.run_items.workspaces = {{"Work", {"a"}}};
    config.settings.visuals.sizes = {400, 100, 24, 20, 10, 10};
    // call_for() puts this same path into the launch it expects for a game, so change both
    // together.
    config.settings.paths.steam = "/steam";
    return config;
}

// `selected` counts within the rows left by the search, and may lie past their end.
ScreenState screen(ViewMode mode, std::string search = "", size_t selected = 0)
{
    ScreenState state;
    state.view_mode = mode;
    state.search_text = std::move(search);
    state.selected_index = selected;
    return state;
}

// Every row of a view, as "name | description".
std::vector<std::string> rows_of(const AccessView& view)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < view.rows->size(); ++i) {
        const AccessRow row = view.rows->row(i);
        out.push_back(row.name + " | " + row.description);
    }
    return out;
}

}  // namespace

TEST(Describe, Words)
{
    const struct { size_t count; const char* text; } counts[] = {
        {0, "no results"}, {1, "1 result"}, {2, "2 results"}, {12, "12 results"}};
    for (const auto& c : counts)
        EXPECT_EQ(count_text(c.count), c.text);
    // The index is zero-based and the text one-based: index 2 of 12 reads "3 of 12".
    EXPECT_EQ(position_text(0, 1), "1 of 1");
    EXPECT_EQ(position_text(2, 12), "3 of 12");
}

TEST(Describe, EachScreen)
{
    Scratch scratch;
    const Config config = sample(scratch);
    using V = std::vector<std::string>;
    // The All screen puts the kind of entry before the position; the screens of a single kind
    // leave it out. The search ignores case: "DO" leaves Docs and Dock, so selected index 1 is
    // Dock.
    const struct {
        ScreenState state;
        const char* screen;
        const char* count;
        size_t highlighted;
        V rows;
    } cases[] = {
        {screen(ViewMode::Menu, "", 2), "Menu", "", 2,
         V{"All | 1 of 4", "Games | 2 of 4", "Tools | 3 of 4", "Workspaces | 4 of 4"}},
        {screen(ViewMode::All), "All", "6 results", 0,
         V{"Docs | Tool, 1 of 6", "Dock | Tool, 2 of 6, missing", "Notes | Tool, 3 of 6", "Game | Game, 4 of 6",
           "Lost game | Game, 5 of 6, missing", "Work | Workspace, 6 of 6"}},
        {screen(ViewMode::All, "DO", 1), "All", "2 results", 1,
         V{"Docs | Tool, 1 of 2", "Dock | Tool, 2 of 2, missing"}},
        {screen(ViewMode::Tools, "o", 5), "Tools", "3 results", 0,  // past the end: the first row
         V{"Docs | 1 of 3", "Dock | 2 of 3, missing", "Notes | 3 of 3"}},
        {screen(ViewMode::Games, "", 1), "Games", "2 results", 1, V{"Game | 1 of 2", "Lost game | 2 of 2, missing"}},
        {screen(ViewMode::Workspaces), "Workspaces", "1 result", 0, V{"Work | 1 of 1"}},
        {screen(ViewMode::All, "zzz"), "All", "no results", AccessView::no_row, V{}},
    };
    for (const auto& c : cases) {
        // A fresh describer for each case, because it remembers the last screen and returns
        // nothing for an unchanged one.
        ScreenDescriber describer;
        const std::optional<AccessView> view = describer.describe(config, c.state, "title");
        ASSERT_TRUE(view) << c.screen;
        EXPECT_EQ(view->window_name, "title");
        EXPECT_EQ(view->screen_name, c.screen);
        EXPECT_EQ(view->menu, c.state.view_mode == ViewMode::Menu);
        EXPECT_EQ(view->search_text, c.state.search_text);
        EXPECT_EQ(view->count, c.count) << c.screen << " " << c.state.search_text;
        // The menu's list has a plain name; elsewhere the screen and count are joined, as in
        // "Tools, 3 results".
        EXPECT_EQ(view->list_name, view->menu ? std::string("Menu") : std::string(c.screen) + ", " + c.count);
        EXPECT_EQ(view->highlighted, c.highlighted) << c.screen << " " << c.state.search_text;
        EXPECT_EQ(rows_of(*view), c.rows) << c.screen << " " << c.state.search_text;
        EXPECT_EQ(view->rows->row(99).name, "") << "a row past the end is empty";
    }
}

// A view is made only when the screen changed; a moved highlight keeps the rows.
TEST(Describe, OnlyChanges)
{
    Scratch scratch;
    const Config config = sample(scratch);
    ScreenDescriber describer;
    const auto first = describer.describe(config, screen(ViewMode::All, "o"), "t");
    ASSERT_TRUE(first);
    EXPECT_FALSE(describer.describe(config, screen(ViewMode::All, "o"), "t"));
    const auto moved = describer.describe(config, screen(ViewMode::All, "o", 1), "t");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->rows, first->rows);
    EXPECT_EQ(moved->highlighted, 1u);
    const auto edited = describer.describe(config, screen(ViewMode::All, "oc", 1), "t");
    ASSERT_TRUE(edited);
    EXPECT_NE(edited->rows, first->rows);
    EXPECT_EQ(edited->count, "2 results");
    // The search and the index stay as they were, and Docs and Dock match on both screens, so the
    // change of mode alone has to produce this view.
    const auto other = describer.describe(config, screen(ViewMode::Tools, "oc", 1), "t");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->screen_name, "Tools");
    EXPECT_TRUE(describer.describe(config, screen(ViewMode::Menu), "t"));
    EXPECT_FALSE(describer.describe(config, screen(ViewMode::Menu), "t"));
}

namespace {

// Runs the real application frame by frame against a recording window and launcher. The app is
// declared last and so destroyed first, while the objects its frames used still exist.
struct Session {
    Gui gui;
    RecordingWindow window;
    RecordingLauncher launcher;
    std::unique_ptr<LauncherApp> app;
    explicit Session(Config config) : app(create_app(std::move(config))) { window.listening = true; }
    void step(const FrameInput& input = {})
    {
        // The harness and the application are given the same input, so Dear ImGui and the app's
        // own key handling see one and the same frame.
        Frame frame{input, &window};
        gui.frame(input, [&] { app->update(frame, launcher); });
    }
};

// The four flags of keys() are up, down, enter and escape, in that order.
FrameInput down() { return keys(false, true, false, false); }
FrameInput up() { return keys(true, false, false, false); }
FrameInput enter() { return keys(false, false, true, false); }
FrameInput escape() { return keys(false, false, false, true); }

// What the launcher records for the row a view highlights.
std::string call_for(const AccessView& view)
{
    // The view must have a highlighted row; the caller rules out the menu and no_row first.
    const AccessRow row = view.rows->row(view.highlighted);
    const std::string& d = row.description;
    // On the All screen the description begins with the kind, as in "Game, 4 of 6"; on the Games
    // screen it is just "1 of 2", so the screen's name decides. Either way the row Game gives
    // "game /steam Game". What is neither game nor workspace counts as a tool.
    if (d.rfind("Game", 0) == 0 || view.screen_name == "Games")
        return "game /steam " + row.name;
    if (d.rfind("Workspace", 0) == 0 || view.screen_name == "Workspaces")
        return "workspace " + row.name;
    return "tool " + row.name;
}

}  // namespace

// After every frame of a session the last view's highlighted row is what
// Enter starts next: through moves, edits, wrap-arounds and screen changes.
TEST(Describe, HighlightIsWhatEnterStarts)
{
    Scratch scratch;
    const struct {
        const char* what;
        std::vector<FrameInput> inputs;
    } cases[] = {
        {"All, first row", {enter()}},
        {"All, two down", {enter(), down(), down()}},
        {"All, up wraps to the last", {enter(), up()}},
        {"typed on the menu", {typed({"d", "o"})}},
        {"typed, then down", {typed({"n"}), down()}},
        {"narrowed past the highlight", {enter(), down(), down(), down(), down(), typed({"o"})}},
        {"Games via the menu", {down(), enter(), down()}},
        {"Tools, back to the menu and Workspaces", {down(), down(), enter(), escape(), down(), down(), down(), enter()}},
    };
    for (const auto& c : cases) {
        Session run(sample(scratch));
        // A first frame without input, so that the menu is up before the case's keys arrive.
        run.step();
        for (const FrameInput& input : c.inputs) {
            run.step(input);
            run.step();  // the frame after an edit: its rows are those of the new text
        }
        ASSERT_FALSE(run.window.views.empty()) << c.what;
        // The last view may be several frames old, since a frame that changes nothing adds none;
        // it still describes what is shown.
        const AccessView view = run.window.views.back();
        ASSERT_FALSE(view.menu) << c.what;
        ASSERT_NE(view.highlighted, AccessView::no_row) << c.what;
        // Worked out before Enter is pressed, so the expectation rests on what the view said and
        // not on what was launched.
        const std::string expected = call_for(view);
        run.step(enter());
        // Exactly one call also proves that the case's own inputs, such as the Enter that opens a
        // screen from the menu, launched nothing.
        ASSERT_EQ(run.launcher.calls.size(), 1u) << c.what;
        EXPECT_EQ(run.launcher.calls[0], expected) << c.what;
    }
}

// Each frame that changed what is shown gives one view, and only those.
TEST(Describe, OneViewPerChange)
{
    Scratch scratch;
    Session run(sample(scratch));
    run.step();
    run.step();
    ASSERT_EQ(run.window.views.size(), 1u);
    EXPECT_TRUE(run.window.views[0].menu);
    // Both letters arrive in one frame and leave the menu for a search that no name matches, which
    // must add one view, not two.
    run.step(typed({"z", "z"}));
    run.step();
    ASSERT_EQ(run.window.views.size(), 2u);
    EXPECT_EQ(run.window.views[1].count, "no results");
    EXPECT_EQ(run.window.views[1].highlighted, AccessView::no_row);
    run.step(enter());  // nothing to start
    EXPECT_TRUE(run.launcher.calls.empty());
}

// Without a listener the application makes no view at all.
TEST(Describe, NothingWithoutAListener)
{
    Scratch scratch;
    Session run(sample(scratch));
    // The constructor turned listening on, so it is cleared here before the first frame runs.
    run.window.listening = false;
    // Typing and moving down would each change the screen, so the empty list is not just the
    // result of idle frames.
    for (const FrameInput& input : {FrameInput{}, typed({"d"}), down(), FrameInput{}})
        run.step(input);
    EXPECT_TRUE(run.window.views.empty());
}
