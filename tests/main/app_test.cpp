// The frame cycle of LauncherApp, driven headless with the real catalogue
// (real files for availability), a recording window and a recording launcher.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "imgui_internal.h"
#include "main/app.h"
#include "shell/window_settings.h"
#include "look/fonts.h"
#include "screens/gui_harness.h"
#include "look/label.h"

namespace fs = std::filesystem;

namespace {

// Each state has its own colour, so a drawn label's colour alone tells the assertions whether its
// entry was found: 0,200,0 for available and 200,0,0 for missing.
constexpr Color text_colour{200, 200, 200}, selected_colour{255, 200, 0}, available_colour{0, 200, 0},
    missing_colour{200, 0, 0};

// A scratch directory with one real file, removed afterwards.
struct Scratch {
    fs::path dir;
    std::string present;
    Scratch()
    {
        // The seed and the test name form the folder name, so tests of one run do not share files.
        // current_test_info() is null outside a running test, so a Scratch must be created inside
        // a test body.
        dir = fs::temp_directory_path() / ("zyl_app_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
                                           + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        present = (dir / "tool.bin").string();
        // The temporary stream closes at the end of this statement, so the file is on disk before
        // any availability check.
        std::ofstream(present) << "x";
    }
    ~Scratch()
    {
        // With an error_code a failed removal is ignored. The throwing overload could end the
        // whole test program from this destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Only the path is made here. The file stays missing until a test writes to it.
    std::string absent() const { return (dir / "missing.bin").string(); }
};

// With the default sizes each row adds 30 to a fixed 60, which the height assertions below rely
// on: 4 rows give 180, 5 give 210.
Config sample_config(const Scratch& scratch, Sizes sizes = {400, 100, 24, 20, 10, 10})
{
    Config config;
    // "Docs" and "Dock" both match "d", "do" and "doc" while "Notes" does not, so a search leaves
    // one available and one missing row.
    config.run_items.tools = {{"Docs", scratch.present, "docs"}, {"Dock", scratch.absent(), "dock"},
                              {"Notes", scratch.present, "notes"}};
    config.run_items.games = {{"Game", std::string("42"), std::nullopt}};
    config.run_items.workspaces = {{"Work", {"a"}}};
    config.settings.visuals.colors = {{0, 0, 0}, text_colour, selected_colour, available_colour, missing_colour};
    config.settings.visuals.sizes = sizes;
    config.settings.paths.steam = "/steam";
    return config;
}

// One launcher with its own Dear ImGui context and recorders. Gui is declared first, so the
// context outlives the app. Gui cannot be copied, hence neither can this, and the address given to
// observe_labels stays valid.
struct AppRun {
    Gui gui;
    RecordingWindow window;
    RecordingLauncher launcher;
    std::unique_ptr<LauncherApp> app;
    std::vector<DrawnLabel> labels;  // of the last frame

    explicit AppRun(Config config, FontSetPtr fonts = nullptr)
        : gui(400, 300, std::move(fonts)), app(create_app(std::move(config)))
    {
        observe_labels(&labels);
    }
    // Runs before the members are destroyed, so the observer never points at a dead vector.
    ~AppRun() { observe_labels(nullptr); }

    // The input takes two ways: gui.frame queues its text in Dear ImGui, while Frame hands text
    // and key flags to update. No Dear ImGui key is held down, so Enter and Escape reach the app
    // only as flags.
    void step(const FrameInput& input = {})
    {
        // Without this, a frame that draws nothing would still show the labels of the frame
        // before.
        labels.clear();
        Frame frame{input, &window};
        gui.frame(input, [&] { app->update(frame, launcher); });
    }
    // Needs at least one earlier step, since back() on an empty vector is undefined. The same
    // holds for drawn_vertices, as there is no draw data before the first Render.
    float last_height() const { return window.sizes.back().height; }
    int drawn_vertices() const { return ImGui::GetDrawData()->TotalVtxCount; }
    // The search prompt is not a strong label and drops out, so ten tools give exactly ten texts.
    // Row texts include the icon in front of the name.
    std::vector<std::string> row_texts() const
    {
        std::vector<std::string> out;
        for (const DrawnLabel& label : labels)
            if (label.strong)
                out.push_back(label.text);
        return out;
    }
};

FrameInput enter() { return keys(false, false, true, false); }
FrameInput escape() { return keys(false, false, false, true); }
FrameInput down() { return keys(false, true, false, false); }

}  // namespace

TEST(CreateApp, StartsOnTheMenuWithNothingSelected)
{
    Scratch scratch;
    // No Gui exists here: the app can be created before there is a Dear ImGui context.
    auto app = create_app(sample_config(scratch));
    EXPECT_EQ(app->view_mode, ViewMode::Menu);
    EXPECT_EQ(app->search_text, "");
    EXPECT_EQ(app->selected_index, 0u);
    EXPECT_EQ(app->config.run_items.tools.size(), 3u);
    EXPECT_EQ(sizeof(ViewMode), 1u);
}

// ---- Window size ---------------------------------------------------------------

TEST(InnerHeight, FollowsTheRowCount)
{
    // The result is the larger of the row sum and window_height. With the usual sizes, 10 rows
    // give 10 * 30 + 60 = 360, while a single row gives 90 and loses to 100. A NaN on one side
    // yields the other side.
    const struct {
        Sizes sizes;
        size_t rows;
        float height;
    } cases[] = {
        {{400, 100, 24, 20, 10, 10}, 4, 180},   // the menu
        {{400, 100, 24, 20, 10, 10}, 10, 360},
        {{400, 100, 24, 20, 10, 10}, 1, 100},   // an empty list counts as one row
        {{400, 500, 24, 20, 10, 10}, 4, 500},
        {{400, 500, 24, 20, 10, 10}, 10, 500},
        {{400, 500, 24, 20, 10, 10}, 1, 500},
        {{400, 100, 24, NAN, 10, 10}, 4, 100},  // a NaN sum loses to window_height
        {{400, 100, 24, 20, 10, NAN}, 4, 100},
        {{400, NAN, 24, 20, 10, 10}, 4, 180},   // and window_height NaN loses to the sum
        {{400, 100, 24, 20, 10, -100}, 4, 100},
        {{400, 0, 24, 0, 0, 0}, 4, 0},
        {{400, 100, 24, 1e30f, 0, 0}, 4, 4e30f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inner_height(c.rows, c.sizes), c.height) << c.rows << " rows";
    // With NaN on both sides no number is left to fall back on. NaN never equals itself, so this
    // case cannot stand in the table with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(inner_height(4, {400, NAN, 24, NAN, 10, 10})));
    EXPECT_TRUE(std::isinf(inner_height(4, {400, 100, 24, INFINITY, 10, 10})));
}

TEST(FrameCycle, SendsTheSizeOfTheCurrentScreenEveryFrame)
{
    Scratch scratch;
    AppRun run(sample_config(scratch));
    run.step();
    EXPECT_EQ(run.last_height(), 180.0f);  // menu: 4 rows
    run.step(enter());                      // All opens; rows of the menu still sized
    run.step();
    EXPECT_EQ(run.last_height(), 5 * 30.0f + 60.0f);  // three tools, a game, a workspace
    run.app->search_text = "nothing matches";
    run.step();
    // No row matches, so the list counts as one row: 90, raised to window_height.
    EXPECT_EQ(run.last_height(), 100.0f);
    // This frame still sends the size of the list it leaves, so the menu's height needs one more
    // step.
    run.step(escape());
    run.step();
    EXPECT_EQ(run.last_height(), 180.0f);
    ASSERT_EQ(run.window.sizes.size(), 6u);  // once per frame, changed or not
    for (const auto& size : run.window.sizes)
        EXPECT_EQ(size.width, 400.0f);
}

TEST(FrameCycle, TenRowsAskForTheirHeight)
{
    Scratch scratch;
    Config config = sample_config(scratch);
    config.run_items.tools.clear();
    for (int i = 0; i < 10; ++i)
        config.run_items.tools.push_back({"T" + std::to_string(i), scratch.present, "t"});
    AppRun run(std::move(config));
    // Setting the mode directly skips the menu, so the very first frame is already sized for the
    // ten tools.
    run.app->view_mode = ViewMode::Tools;
    run.step();
    EXPECT_EQ(run.last_height(), 360.0f);
    EXPECT_EQ(run.row_texts().size(), 10u);
}

TEST(FrameCycle, TallWindowHeightWins)
{
    Scratch scratch;
    // The row sums here are 180 for the menu, 210 for All and 90 for the empty result, all below
    // 500, so the window must not change height.
    AppRun run(sample_config(scratch, {400, 500, 24, 20, 10, 10}));
    run.step();
    run.step(enter());
    run.step();
    run.app->search_text = "zzz";
    run.step();
    for (const auto& size : run.window.sizes)
        EXPECT_EQ(size.height, 500.0f);
}

// ---- Escape --------------------------------------------------------------------

TEST(Escape, OnAListReturnsToTheMenuAndDrawsNothingThatFrame)
{
    Scratch scratch;
    AppRun run(sample_config(scratch));
    run.app->view_mode = ViewMode::Tools;
    // Text and index both differ from their starting values, so the checks below prove that Escape
    // resets them.
    run.app->search_text = "do";
    run.app->selected_index = 1;
    run.step();
    // Shows that the list does draw, without which the zero after Escape would prove nothing.
    ASSERT_GT(run.drawn_vertices(), 0);
    run.step(escape());
    EXPECT_EQ(run.app->view_mode, ViewMode::Menu);
    EXPECT_EQ(run.app->search_text, "");
    EXPECT_EQ(run.app->selected_index, 0u);
    EXPECT_EQ(run.drawn_vertices(), 0);
    EXPECT_TRUE(run.labels.empty());
    EXPECT_EQ(run.window.closes, 0);
    EXPECT_EQ(run.window.sizes.size(), 2u);  // the size is still sent
    EXPECT_EQ(run.last_height(), 2 * 30.0f + 60.0f);  // from the rows before the Escape
    run.step();
    EXPECT_EQ(run.row_texts().front(), "ZYL_RUN");
}

TEST(Escape, OnTheMenuCloses)
{
    Scratch scratch;
    AppRun run(sample_config(scratch));
    run.step(escape());
    EXPECT_EQ(run.window.closes, 1);
    EXPECT_EQ(run.drawn_vertices(), 0);
}

TEST(Escape, HeldDownFirstLeavesTheListThenCloses)
{
    Scratch scratch;
    AppRun run(sample_config(scratch));
    // Starting on a list gives the first Escape something to leave. No release is needed in
    // between: the second frame finds the menu already open and closes the window.
    run.app->view_mode = ViewMode::Games;
    run.step(escape());  // the press
    EXPECT_EQ(run.window.closes, 0);
    run.step(escape());  // an auto-repeat in the next frame
    EXPECT_EQ(run.window.closes, 1);
}

// ---- Navigation through the frame cycle ----------------------------------------

TEST(FrameCycle, SelectionFallsBackToTheFirstRowOneFrameAfterNarrowing)
{
    Scratch scratch;
    AppRun run(sample_config(scratch));
    run.step(enter());  // All
    run.step();
    run.step();         // the search field is active now
    run.step(down());
    run.step(down());
    EXPECT_EQ(run.app->selected_index, 2u);  // "Notes"
    // Rows are filtered before the field takes the edit, so index 2 stays for this frame although
    // only two rows match. The next frame finds it out of range and returns to 0.
    run.step(typed({"d"}));                  // "Docs", "Dock" remain
    EXPECT_EQ(run.app->search_text, "d");
    EXPECT_EQ(run.app->selected_index, 2u);  // the edit shows from the next frame
    run.step();
    EXPECT_EQ(run.app->selected_index, 0u);
    const auto rows = run.row_texts();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "\U0001F6E0 Docs");
    // The last label is the last row. Row 0 is selected, so "Dock" shows its availability colour
    // and not the selection colour.
    EXPECT_EQ(run.labels.back().colour, IM_COL32(200, 0, 0, 255));  // "Dock" is missing
}

TEST(FrameCycle, TypingOnTheMenuOpensAllAndGoesOnInTheField)
{
    Scratch scratch;
    AppRun run(sample_config(scratch));
    run.step();
    run.step(typed({"d"}));
    EXPECT_EQ(run.app->view_mode, ViewMode::All);
    EXPECT_EQ(run.app->search_text, "d");
    // Sent in the frame right after the switch, before the field has had an idle frame. The final
    // "doc" shows that no letter is lost or doubled in the handover.
    run.step(typed({"o"}));
    run.step();
    run.step(typed({"c"}));
    run.step();
    EXPECT_EQ(run.app->search_text, "doc");
    EXPECT_EQ(run.row_texts(), (std::vector<std::string>{"\U0001F6E0 Docs", "\U0001F6E0 Dock"}));
}

TEST(FrameCycle, EnterOnTheSelectedRowLaunchesThenCloses)
{
    Scratch scratch;
    AppRun run(sample_config(scratch));
    // One step down from All, the menu's first row.
    run.step(down());   // Games
    run.step(enter());
    EXPECT_EQ(run.app->view_mode, ViewMode::Games);
    run.step(enter());
    EXPECT_EQ(run.launcher.calls, std::vector<std::string>{"game /steam Game"});
    EXPECT_EQ(run.window.closes, 1);
}

TEST(FrameCycle, EnterOnAnEmptyListKeepsTheWindowOpen)
{
    Scratch scratch;
    AppRun run(sample_config(scratch));
    run.app->view_mode = ViewMode::Tools;
    run.app->search_text = "no such tool";
    run.step(enter());
    // Both arrows together with Enter, the case in which moving through zero rows could yield a
    // bad index to launch.
    run.step(keys(true, true, true, false));
    EXPECT_TRUE(run.launcher.calls.empty());
    EXPECT_EQ(run.window.closes, 0);
    run.step();  // whatever the arrows did, the next frame starts at the first row again
    EXPECT_EQ(run.app->selected_index, 0u);
}

TEST(FrameCycle, AvailabilityComesFromTheFileSystemEachFrame)
{
    Scratch scratch;
    AppRun run(sample_config(scratch));
    run.app->view_mode = ViewMode::Tools;
    run.step();
    ASSERT_EQ(run.labels.size(), 4u);  // prompt and three rows
    // Label 0 is the prompt and label 1 the selected "Docs", so label 2 is "Dock" in its
    // availability colour.
    EXPECT_EQ(run.labels[2].colour, IM_COL32(200, 0, 0, 255));
    // Created between two frames without telling the app, so the new colour can only come from a
    // fresh look at the disk.
    std::ofstream(scratch.absent()) << "now here";
    run.step();
    EXPECT_EQ(run.labels[2].colour, IM_COL32(0, 200, 0, 255));
}

// ---- Odd configurations ---------------------------------------------------------

TEST(OddSizes, NeverCrashAndKeepTheFormula)
{
    const float odd[] = {0.0f, -50.0f, NAN, 1e30f, INFINITY, -INFINITY, 1e-30f};
    for (float value : odd) {
        for (int field = 0; field < 6; ++field) {
            Scratch scratch;
            Sizes sizes{400, 100, 24, 20, 10, 10};
            // Pointers into sizes let one loop put each odd value into each field in turn, 7 * 6 =
            // 42 runs. The value must be set before sample_config copies the sizes.
            float* fields[] = {&sizes.window_width, &sizes.window_height, &sizes.heading_font_size,
                               &sizes.item_font_size, &sizes.spacing, &sizes.padding};
            *fields[field] = value;
            Config config = sample_config(scratch, sizes);
            // Fonts built for these sizes too, as the shell does.
            FontSetPtr fonts = field >= 2 ? build_fonts(launcher_font_request(config), 1.0f) : nullptr;
            AppRun run(config, std::move(fonts));
            run.step();
            run.step(down());
            run.step(enter());  // Games
            run.step(typed({"g"}));
            run.step(escape());
            run.step(typed({"x"}));
            run.step();
            // One size for each of the seven steps, including the Escape frame.
            ASSERT_EQ(run.window.sizes.size(), 7u);
            const float width = run.window.sizes.front().width;
            EXPECT_TRUE(width == sizes.window_width || (std::isnan(width) && std::isnan(sizes.window_width)));
            // The first frame shows the menu, hence four rows. Both comparisons accept NaN on both
            // sides, because == would reject it.
            const float expected = inner_height(4, sizes);
            const float got = run.window.sizes.front().height;
            EXPECT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected))) << value << " field " << field;
        }
    }
}

TEST(WindowUnits, OnlySaneSizesReachTheWindowSystem)
{
    // Points times scale, kept within 1 to 16384: 400 at 1.5 gives 600, and 0.2 is raised to 1. A
    // scale of 0 or NaN counts as 1, so 300 stays 300, while NaN points give 1.
    const struct {
        float points, scale;
        int units;
    } cases[] = {{400, 1, 400},     {400, 1.5f, 600}, {0, 1, 1},       {-10, 1, 1},      {NAN, 1, 1},
                 {1e30f, 1, 16384}, {INFINITY, 1, 16384}, {-INFINITY, 1, 1}, {0.2f, 1, 1}, {300, NAN, 300},
                 {300, 0, 300}};
    for (const auto& c : cases)
        EXPECT_EQ(window_units(c.points, c.scale), c.units) << c.points << " x " << c.scale;
    // The optional third argument lowers the upper limit. A smaller size passes unchanged, as 700
    // does under 800.
    EXPECT_EQ(window_units(5000, 1, 1280), 1280);  // kept within the largest monitor
    EXPECT_EQ(window_units(1e30f, 2, 800), 800);
    EXPECT_EQ(window_units(700, 1, 800), 700);
}

TEST(WindowSettingsFromSizes, CarryTheConfiguredSizeAndFixedLook)
{
    const WindowSettings settings = launcher_window_settings({420, 320, 1, 2, 3, 4});
    EXPECT_EQ(settings.title, "zyl_run GUI");
    EXPECT_EQ(settings.app_name, "zyl_run GUI");
    EXPECT_EQ(settings.width, 420.0f);
    EXPECT_EQ(settings.height, 320.0f);
    EXPECT_FALSE(settings.decorated);
    EXPECT_TRUE(settings.transparent);
    EXPECT_TRUE(settings.always_on_top);
    EXPECT_TRUE(settings.centred);
    // Components are byte values scaled to the range 0 to 1; EXPECT_FLOAT_EQ allows for rounding
    // in the division.
    EXPECT_FLOAT_EQ(settings.clear_colour[0], 9.0f / 255.0f);
    EXPECT_FLOAT_EQ(settings.clear_colour[3], 180.0f / 255.0f);
}
