// The fonts as the system's font service gives them: real glyphs for every
// character of every label in many scripts, bold or thickened, sizes, the
// missing-glyph box. Needs the test fonts (scripts/deps.sh test); under Wine
// the test step registers the same files in its prefix.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

#include "imgui.h"
#include "look/fonts.h"
#include "look/label.h"
#include "look/theme.h"
#include "main/app.h"
#include "screens/gui_harness.h"
#include "text/utf8.h"

namespace {

constexpr const char* font_packages =
    " (the test fonts: fonts-dejavu-core fonts-symbola fonts-wqy-microhei fonts-freefont-ttf, scripts/deps.sh test)";

// A context drawing with fonts built for a configuration at one pixel per point.
struct FontRun {
    ImGuiContext* context;
    explicit FontRun(const Config& config)
    {
        FontSetPtr fonts = build_fonts(launcher_font_request(config), 1.0f);
        context = ImGui::CreateContext(font_atlas(*fonts));
        use_fonts(std::move(fonts));
        ImGui::GetIO().IniFilename = nullptr;
    }
    ~FontRun() { ImGui::DestroyContext(context); }
    ImFont* body() const { return ImGui::GetIO().FontDefault; }
};

Config named(std::vector<std::string> names, Sizes sizes = {400, 100, 30, 18, 8, 8})
{
    Config config;
    for (const std::string& name : names)
        config.run_items.tools.push_back({name, "", ""});
    config.settings.visuals.sizes = sizes;
    return config;
}

Config multi_script()
{
    ConfigResult loaded = load_config_file(ZYL_TEST_DATA "/multi-script/config_zyl_run.json");
    EXPECT_TRUE(loaded.config.has_value()) << render_config_error(loaded.error);
    return loaded.config.value_or(Config{});
}

std::vector<char32_t> code_points(std::string_view text)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t length = utf8_decode(text, i, cp);
        out.push_back(length ? cp : 0xFFFD);
        i += length ? length : 1;
    }
    return out;
}

std::string hex(char32_t c)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// How a character is drawn in a label font: Dear ImGui's glyph for it, or,
// above U+FFFF, the quad the fonts place for its glyph (the missing-glyph
// box is not found). Advance and corners in the font's pixels.
struct Drawn {
    bool found = false, visible = false;
    float advance = 0, y0 = 0, y1 = 0, width = 0;
};

Drawn drawn(char32_t c, const ImFont* font, float size, bool strong)
{
    if (c <= 0xFFFF) {
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(c));
        if (!glyph)
            return {};
        return {true, glyph->Visible != 0, glyph->AdvanceX, glyph->Y0, glyph->Y1, glyph->X1 - glyph->X0};
    }
    std::string text;
    utf8_append(text, c);
    float pen = 0;
    std::vector<PlacedGlyph> quads;
    if (!place_text(text, size, strong, pen, quads) || quads.size() != 1)
        return {};
    const PlacedGlyph& q = quads.front();
    const ImFontGlyph* box = font->FindGlyphNoFallback(static_cast<ImWchar>(missing_glyph_box));
    if (box && q.u0 == box->U0 && q.v0 == box->V0)
        return {};
    return {true, q.x1 > q.x0, pen, q.y0, q.y1, q.x1 - q.x0};
}

// The glyphs of every font of the current context's atlas, in order.
std::vector<std::vector<unsigned>> atlas_glyphs()
{
    std::vector<std::vector<unsigned>> fonts;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
        fonts.emplace_back();
        for (const ImFontGlyph& glyph : font->Glyphs)
            fonts.back().push_back(glyph.Codepoint);
    }
    return fonts;
}

}  // namespace

TEST(Fonts, EveryCharacterOfEveryLabelInManyScriptsIsARealGlyph)
{
    const Config config = multi_script();
    FontRun run(config);
    const Sizes& sizes = config.settings.visuals.sizes;
    const struct {
        const char* what;
        ImFont* font;
        float size;
        bool strong;
    } fonts[] = {{"heading", label_font(sizes.heading_font_size, true).font, sizes.heading_font_size, true},
                 {"rows", label_font(sizes.item_font_size, true).font, sizes.item_font_size, true},
                 {"search field", run.body(), 13, false}};
    for (const std::string& text : launcher_font_request(config).texts)
        for (char32_t c : code_points(drawable_text(text)))
            for (const auto& font : fonts) {
                const Drawn glyph = drawn(c, font.font, font.size, font.strong);
                ASSERT_TRUE(glyph.found) << hex(c) << " of \"" << text << "\" in the " << font.what << " font"
                                         << font_packages;
                EXPECT_TRUE(glyph.visible || c == U' ') << hex(c) << " of \"" << text << "\"";
            }
}

TEST(Fonts, GlyphsOfEveryScriptSitOnTheTextLine)
{
    FontRun run(multi_script());
    const ImFont* font = label_font(18, true).font;
    for (char32_t c : {U'x', U'\u00C4', U'\u0395', U'\u041C', U'\u65E5', U'\uD55C', U'\u0E17', U'\u0939', U'\U0001F3AE',
                       U'\U0001F4CB'}) {
        const Drawn glyph = drawn(c, font, 18, true);
        ASSERT_TRUE(glyph.found) << hex(c) << font_packages;
        EXPECT_GT(glyph.advance, font->FontSize * 0.3f) << hex(c);
        // The bottom near the baseline, the top below the line's top.
        EXPECT_GT(glyph.y1, font->Ascent * 0.6f) << hex(c);
        EXPECT_LT(glyph.y0, font->Ascent * 0.7f) << hex(c);
        EXPECT_GE(glyph.y0, -1.0f) << hex(c);
        EXPECT_LE(glyph.y1, font->Ascent - font->Descent + 1.0f) << hex(c);
    }
}

TEST(Fonts, CaseVariantsAreTypableAndNothingElseIsAdded)
{
    FontRun run(named({"\u00C4RGER", "\u041C\u0438\u0440", "\u65E5\u672C"}));  // "ÄRGER", "Мир", "日本"
    const ImFont* strong = label_font(18, true).font;
    EXPECT_NE(run.body(), strong);
    for (char32_t c : {U'\u00C4', U'\u041C', U'\u0438', U'\u65E5'})
        EXPECT_NE(strong->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << hex(c);
    // What the user may type into the search field: the other case too.
    for (char32_t c : {U'\u00E4', U'\u043C', U'\u0418', U'a', U'Z', U'\u65E5'})
        EXPECT_NE(run.body()->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << hex(c);
    // A character nobody configured stays out, so the atlas stays small:
    // Omega, and the ideograph after 日 (ideographs have no case).
    EXPECT_EQ(strong->FindGlyphNoFallback(0x3A9), nullptr);
    EXPECT_EQ(run.body()->FindGlyphNoFallback(0x65E6), nullptr);
}

TEST(Fonts, StrongLabelsAreBoldWhereTheFamilyIsElseThickened)
{
    // Body and strong labels at the same 13 pixels, so their glyphs compare.
    FontRun run(named({"AmW \u65E5 \U0001F3AE"}, {400, 100, 13, 13, 8, 8}));
    const ImFont* strong = label_font(13, true).font;
    ASSERT_EQ(strong->FontSize, run.body()->FontSize);
    // A thickened outline is exactly one pixel wider; a bold face is a face
    // of its own, wider or narrower letter by letter, never all by one pixel.
    auto thickened = [&](char32_t c) {
        const Drawn bold = drawn(c, strong, 13, true), regular = drawn(c, run.body(), 13, false);
        EXPECT_TRUE(bold.found && regular.found) << hex(c) << font_packages;
        // Dear ImGui's glyphs carry the thickened advance; the glyphs placed
        // by the fonts are advanced as shaped, and their ink is wider.
        const float more = c <= 0xFFFF ? bold.advance - regular.advance : bold.width - regular.width;
        return bold.found && regular.found && std::fabs(more - 1.0f) < 0.05f;
    };
    // The system's sans-serif family has a bold face (DejaVu Sans, Noto Sans);
    // WenQuanYi and Symbola have none.
    EXPECT_FALSE(thickened(U'A') && thickened(U'm') && thickened(U'W'));
    EXPECT_TRUE(thickened(U'\u65E5'));
    EXPECT_TRUE(thickened(U'\U0001F3AE'));
}

TEST(Fonts, CharactersNoFontHasAreBoxesNamedOnce)
{
    testing::internal::CaptureStderr();
    FontRun run(named({"A\u0378B", "\u0378\u0379"}));  // unassigned code points
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "No font has U+0378 U+0379: drawn as boxes\n");
    for (const ImFont* font : {label_font(18, true).font, run.body()}) {
        const ImFontGlyph* box = font->FindGlyphNoFallback(static_cast<ImWchar>(missing_glyph_box));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->Visible);
        EXPECT_EQ(font->FindGlyphNoFallback(0x378), nullptr);
        EXPECT_EQ(font->FindGlyph(0x378), box);
        EXPECT_NE(font->FindGlyph('B'), box);
    }
}

TEST(Fonts, MalformedTextShowsTheReplacementCharacterInEveryFont)
{
    FontRun run(named({"a\xFF" "b"}));
    for (const ImFont* font : {label_font(18, true).font, run.body()}) {
        const ImFontGlyph* shown = font->FindGlyphNoFallback(static_cast<ImWchar>(replacement_glyph));
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->Visible);
        EXPECT_NE(shown, font->FindGlyphNoFallback(static_cast<ImWchar>(missing_glyph_box)));
        EXPECT_GT(shown->AdvanceX, font->FontSize * 0.3f);
    }
    // Shaped, it is the same glyph as Dear ImGui's.
    const ImFont* strong = label_font(18, true).font;
    const ImFontGlyph* shown = strong->FindGlyphNoFallback(static_cast<ImWchar>(replacement_glyph));
    float pen = 0;
    std::vector<PlacedGlyph> quads;
    ASSERT_TRUE(place_text("\xFF", 18, true, pen, quads));
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads.front().u0, shown->U0);
    EXPECT_EQ(quads.front().v0, shown->V0);
}

TEST(Fonts, BeyondEightThousandCharactersTheRestAreBoxes)
{
    std::string name;
    for (char32_t c = 0x4E00; c < 0x4E00 + 8300; ++c)
        utf8_append(name, c);
    testing::internal::CaptureStderr();
    FontRun run(named({name}));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("More than 8192 different characters: ", 0), 0u) << said;
    const ImFont* strong = label_font(18, true).font;
    // The screens' own characters come first, then the name's in order.
    for (char32_t c : {U'\U0001F4CB', U'Z', U'\u4E00', U'\u4E01'})
        EXPECT_TRUE(drawn(c, strong, 18, true).found) << hex(c);
    EXPECT_EQ(strong->FindGlyph(0x4E00 + 8299), strong->FindGlyphNoFallback(static_cast<ImWchar>(missing_glyph_box)));
}

TEST(Fonts, LabelsAreDrawnAtTheirConfiguredSizeByScaling)
{
    FontRun run(named({"x"}, {400, 100, 300, 18, 8, 8}));
    const struct {
        float size, shown;
    } cases[] = {{18, 18}, {300, 300}, {4, 4}, {0, 1}, {-5, 1}, {NAN, 1}, {1e30f, 2048}, {INFINITY, 2048}};
    for (const auto& c : cases) {
        const LabelFont font = label_font(c.size, true);
        EXPECT_GE(font.font->FontSize, 6.0f);
        EXPECT_LE(font.font->FontSize, 96.0f);
        EXPECT_FLOAT_EQ(font.font->FontSize * font.font->Scale * font.scale, c.shown) << c.size;
    }
}

TEST(Fonts, RasterSizeIsClamped)
{
    const struct {
        float size, scale, pixels;
    } cases[] = {{18, 1, 18}, {18, 2, 36}, {0, 1, 6}, {-3, 1, 6}, {NAN, 1, 13}, {500, 1, 96}, {1e30f, 1, 96},
                 {INFINITY, 1, 96}, {18, NAN, 18}, {18, -1, 18}};
    for (const auto& c : cases)
        EXPECT_EQ(raster_pixels(c.size, c.scale), c.pixels) << c.size << " x " << c.scale;
}

TEST(Fonts, OnlyCharactersThatSteerShapingAreDroppedAndTheReplacementHasItsGlyph)
{
    const struct {
        const char *text, *drawn;
    } cases[] = {{"\u2764\uFE0F x", "\u2764 x"}, {"\U0001F468\u200D\U0001F4BB", "\U0001F468\U0001F4BB"},
                 {"\U0001F3AE \u65E5\u672C", "\U0001F3AE \u65E5\u672C"}, {"a\xFF" "b", "a\x02" "b"}, {"\uFFFD", "\x02"}};
    for (const auto& c : cases)
        EXPECT_EQ(drawable_text(c.text), c.drawn) << c.text;
}

TEST(Fonts, BuiltOnAnotherThreadOrRescaledTheyHoldTheSameGlyphs)
{
    const Config config = named({"\u00C4RGER \U0001F642", "\u65E5\u672C"});
    std::vector<std::vector<unsigned>> loaded;
    {
        FontRun run(config);
        loaded = atlas_glyphs();
    }
    FontSetPtr fonts;
    std::thread builder([&] { fonts = build_fonts(launcher_font_request(config), 2.0f); });
    builder.join();
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);  // built without one
    rescale_fonts(*fonts, 1.0f);
    EXPECT_EQ(font_pixel_scale(*fonts), 1.0f);

    ImGuiContext* context = ImGui::CreateContext(font_atlas(*fonts));
    use_fonts(std::move(fonts));
    EXPECT_EQ(atlas_glyphs(), loaded);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(400, 300);
    io.DeltaTime = 1.0f / 60.0f;
    for (int frame = 0; frame < 2; ++frame) {  // a new window shows from its second frame
        ImGui::NewFrame();
        begin_central_panel(PanelFrame{});
        strong_label("\u00C4RGER \U0001F642 \u65E5\u672C", IM_COL32(70, 80, 90, 255), 20);
        end_central_panel();
        ImGui::Render();
    }
    EXPECT_GE(ImGui::GetDrawData()->TotalVtxCount, 4 * 8);  // eight glyphs with ink
    ImGui::DestroyContext(context);

    // Gone with their context: the next one has only the built-in font.
    Gui gui;
    gui.frame({}, [] {});
    EXPECT_EQ(label_font(18, true).font, ImGui::GetIO().Fonts->Fonts[0]);
}
