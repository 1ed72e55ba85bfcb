#include "look/fonts.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "imgui.h"
#include "imgui_internal.h"
#include "platform/platform.h"
#include "look/glyph_raster.h"
#include "text/utf8.h"

namespace {

constexpr float body_points = 13.0f;  // Dear ImGui's default text size
constexpr float min_raster = 6.0f, max_raster = 96.0f;
constexpr float min_display = 1.0f, max_display = 2048.0f;
constexpr char32_t replacement = 0xFFFD;

struct StrongFont {
    float pixels;
    ImFont* font;
};

struct PictureGlyph {
    ImFont* font;
    ImWchar stand_in;
    int rect;
    GlyphBitmap bitmap;
};

}  // namespace

// The fonts of one atlas. The font bytes and glyph ranges must live as long
// as the atlas may rebuild from them.
struct FontSet {
    ImGuiContext* context = nullptr;  // the context whose fonts these are
    ImFontAtlas* atlas = nullptr;
    std::unique_ptr<ImFontAtlas> own_atlas;  // unless the context owns it
    ImFont* body = nullptr;
    std::vector<StrongFont> strong;
    std::map<char32_t, ImWchar> stand_ins;
    std::vector<std::unique_ptr<FileView>> files;  // what the bytes below are read from
    FontBytes regular, bold, symbols;
    ImVector<ImWchar> body_ranges, strong_ranges;
    float pixel_scale = 1.0f;
};

void FontSetDelete::operator()(FontSet* fonts) const
{
    delete fonts;
}

namespace {

// The fonts the screens draw with; those of one context only.
FontSetPtr current_fonts;

// Fonts of the current context only; a later context may reuse the addresses.
const FontSet* loaded_fonts()
{
    const FontSet* set = current_fonts.get();
    if (set && set->context != nullptr && set->context == ImGui::GetCurrentContext()
        && set->atlas == ImGui::GetIO().Fonts)
        return set;
    return nullptr;
}

// Dear ImGui has let go of the atlas by now (it does so before the hooks).
void forget_fonts(ImGuiContext* context, ImGuiContextHook*)
{
    if (current_fonts && current_fonts->context == context)
        current_fonts.reset();
}

void adopt(FontSetPtr fonts)
{
    current_fonts = std::move(fonts);
    current_fonts->context = ImGui::GetCurrentContext();
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = forget_fonts;
    ImGui::AddContextHook(current_fonts->context, &hook);
    ImGui::GetIO().FontDefault = current_fonts->body;
}

// One code point from UTF-8; malformed bytes give U+FFFD and advance by one.
char32_t next_code_point(std::string_view s, size_t& i)
{
    char32_t cp = 0;
    const size_t len = utf8_decode(s, i, cp);
    i += len ? len : 1;
    return len ? cp : replacement;
}

// Characters that only steer the shaping of their neighbours; without a
// shaper they would show as boxes.
bool invisible(char32_t cp)
{
    return (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0x200B && cp <= 0x200D) || cp == 0x2060 || cp == 0xFEFF
        || (cp >= 0xE0100 && cp <= 0xE01EF);
}

// Mapped, not read: only the tables and glyphs used are ever read (a symbol
// font is megabytes). The atlas reads the same bytes; it copies none.
bool read_font(const std::string& path, std::vector<std::unique_ptr<FileView>>& files, FontBytes& out)
{
    auto file = std::make_unique<FileView>();
    OsError error;
    if (path.empty() || !platform_map_file(path, *file, error) || !ttf_usable(FontBytes(file->data, file->size)))
        return false;
    out = FontBytes(file->data, file->size);
    files.push_back(std::move(file));
    return true;
}

float display_points(float size)
{
    if (!(size >= min_display))
        return min_display;  // NaN, zero, negative, tiny
    return size > max_display ? max_display : size;
}

// Every code point the screens may draw with the strong font, and those the
// user may type into the search field (whole 128-character blocks around each
// configured one, which hold the case variants of nearly every script).
void collect_code_points(const FontRequest& request, std::set<char32_t>& used)
{
    for (std::string_view text : request.texts)
        for (size_t i = 0; i < text.size();)
            used.insert(next_code_point(text, i));
}

void build_ranges(const std::set<char32_t>& used, ImVector<ImWchar>& strong, ImVector<ImWchar>& body)
{
    ImFontGlyphRangesBuilder strong_builder, body_builder;
    for (char32_t c = 0x20; c <= 0x7E; ++c) {
        strong_builder.AddChar(static_cast<ImWchar>(c));
        body_builder.AddChar(static_cast<ImWchar>(c));
    }
    for (char32_t c = 0xA0; c <= 0xFF; ++c)
        body_builder.AddChar(static_cast<ImWchar>(c));
    strong_builder.AddChar(static_cast<ImWchar>(replacement));
    body_builder.AddChar(static_cast<ImWchar>(replacement));
    for (char32_t c : used) {
        if (c < 0x20 || c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF) || invisible(c))
            continue;
        strong_builder.AddChar(static_cast<ImWchar>(c));
        const char32_t block = c & ~char32_t{0x7F};
        for (char32_t b = block; b <= (block | 0x7F); ++b)
            if (!(b >= 0xD800 && b <= 0xDFFF) && !invisible(b) && b >= 0x20)
                body_builder.AddChar(static_cast<ImWchar>(b));
    }
    strong_builder.BuildRanges(&strong);
    body_builder.BuildRanges(&body);
}

// Private-use code points, from U+F8FF down, that no configured text uses.
void assign_stand_ins(const std::set<char32_t>& used, std::map<char32_t, ImWchar>& stand_ins)
{
    std::set<char32_t> taken_blocks;
    for (char32_t c : used)
        if (c >= 0xE000 && c <= 0xF8FF)
            taken_blocks.insert(c & ~char32_t{0x7F});
    char32_t next = 0xF8FF;
    for (char32_t c : used) {
        if (c <= 0xFFFF || invisible(c))
            continue;
        while (next >= 0xE000 && taken_blocks.count(next & ~char32_t{0x7F}))
            --next;
        if (next < 0xE000)
            break;
        stand_ins[c] = static_cast<ImWchar>(next--);
    }
}

// Dear ImGui copies font data it is not to own; given to own, it keeps the
// pointer. So it is given, then told that it does not own it after all: the
// set frees the bytes (it only ever reads them).
ImFont* add_font(ImFontAtlas& atlas, FontBytes bytes, float pixels, const ImVector<ImWchar>& ranges)
{
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = true;
    ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<char*>(bytes.data()), static_cast<int>(bytes.size()), pixels,
                                              &cfg, ranges.Data);
    atlas.ConfigData.back().FontDataOwnedByAtlas = false;
    return font;
}

// The pictographs of one font as custom atlas rectangles; pixels are copied
// in once the atlas is built.
void add_pictures(FontSet& set, ImFont* font, FontBytes text_font, float pixels,
                  std::vector<PictureGlyph>& pictures)
{
    const float em = text_font.empty() ? pixels * 0.8f : ttf_em_for_pixel_height(text_font, pixels);
    for (const auto& [code_point, stand_in] : set.stand_ins) {
        PictureGlyph picture{font, stand_in, -1, {}};
        const bool found = (!set.symbols.empty() && ttf_rasterise(set.symbols, code_point, em, picture.bitmap))
            || (!text_font.empty() && ttf_rasterise(text_font, code_point, em, picture.bitmap));
        if (!found)
            continue;
        if (picture.bitmap.width <= 0 || picture.bitmap.height <= 0) {
            picture.bitmap.width = picture.bitmap.height = 1;  // the atlas wants a real rectangle
            picture.bitmap.alpha.assign(1, 0);
        }
        picture.rect = set.atlas->AddCustomRectFontGlyph(
            font, stand_in, picture.bitmap.width, picture.bitmap.height, picture.bitmap.advance,
            ImVec2(static_cast<float>(picture.bitmap.left), static_cast<float>(picture.bitmap.top)));
        pictures.push_back(std::move(picture));
    }
}

void copy_pictures(FontSet& set, const std::vector<PictureGlyph>& pictures)
{
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    set.atlas->GetTexDataAsAlpha8(&pixels, &width, &height);
    if (!pixels)
        return;
    for (const PictureGlyph& picture : pictures) {
        const ImFontAtlasCustomRect* rect = set.atlas->GetCustomRectByIndex(picture.rect);
        if (!rect || !rect->IsPacked())
            continue;
        for (int y = 0; y < picture.bitmap.height && rect->Y + y < height; ++y)
            for (int x = 0; x < picture.bitmap.width && rect->X + x < width; ++x)
                pixels[(rect->Y + y) * width + rect->X + x] =
                    picture.bitmap.alpha[static_cast<size_t>(y * picture.bitmap.width + x)];
        // The offset was given from the baseline; the atlas measures from the line's top.
        ImFontGlyph* glyph = const_cast<ImFontGlyph*>(picture.font->FindGlyphNoFallback(picture.stand_in));
        if (glyph) {
            const float ascent = std::floor(picture.font->Ascent + 0.5f);
            glyph->Y0 += ascent;
            glyph->Y1 += ascent;
        }
    }
}

}  // namespace

float raster_pixels(float size, float pixel_scale)
{
    if (std::isnan(size))
        size = body_points;
    if (!(pixel_scale > 0.0f) || !std::isfinite(pixel_scale))
        pixel_scale = 1.0f;
    float pixels = size * pixel_scale;
    if (!(pixels >= min_raster))
        pixels = min_raster;
    if (pixels > max_raster)
        pixels = max_raster;
    return std::round(pixels);
}

namespace {

// Fills the set's atlas (empty) from the files; no Dear ImGui context is used.
void build_into(FontSet& set, const FontRequest& request, float pixel_scale, const FontFiles& files)
{
    if (!(pixel_scale > 0.0f) || !std::isfinite(pixel_scale) || pixel_scale > 8.0f)
        pixel_scale = 1.0f;
    set.pixel_scale = pixel_scale;
    set.atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;  // less texture to convert and upload

    const bool have_regular = read_font(files.regular, set.files, set.regular);
    const bool have_bold = read_font(files.bold, set.files, set.bold);
    if (!have_regular)
        std::fprintf(stderr, "Font %s not usable, using the built-in font\n", files.regular.c_str());
    if (!have_bold)
        std::fprintf(stderr, "Font %s not usable, using the built-in font\n", files.bold.c_str());
    bool have_symbols = false;
    for (const std::string& path : files.symbols)
        if ((have_symbols = read_font(path, set.files, set.symbols)))
            break;
    if (!have_symbols)
        std::fprintf(stderr, "No symbol font found, pictographs are not drawn\n");

    std::set<char32_t> used;
    collect_code_points(request, used);
    build_ranges(used, set.strong_ranges, set.body_ranges);
    assign_stand_ins(used, set.stand_ins);

    ImFont* builtin = nullptr;
    auto fallback = [&]() {
        if (!builtin)
            builtin = set.atlas->AddFontDefault();
        return builtin;
    };
    std::vector<PictureGlyph> pictures;

    const float body_pixels = raster_pixels(body_points, pixel_scale);
    set.body = have_regular ? add_font(*set.atlas, set.regular, body_pixels, set.body_ranges) : fallback();
    if (have_regular)
        add_pictures(set, set.body, set.regular, body_pixels, pictures);

    for (float size : request.strong_sizes) {
        const float pixels = raster_pixels(size, pixel_scale);
        bool known = false;
        for (const StrongFont& strong : set.strong)
            known = known || strong.pixels == pixels;
        if (known)
            continue;
        ImFont* font = have_bold ? add_font(*set.atlas, set.bold, pixels, set.strong_ranges) : fallback();
        if (have_bold)
            add_pictures(set, font, set.bold, pixels, pictures);
        set.strong.push_back({pixels, font});
    }

    if (!set.atlas->Build()) {
        std::fprintf(stderr, "Font atlas could not be built, using the built-in font\n");
        set.atlas->Clear();
        pictures.clear();
        set.stand_ins.clear();
        set.body = set.atlas->AddFontDefault();
        for (StrongFont& strong : set.strong)
            strong.font = set.body;
        set.atlas->Build();
    } else {
        copy_pictures(set, pictures);
    }
    // The atlas is rasterised in display pixels; layout happens in points.
    for (ImFont* font : set.atlas->Fonts)
        font->Scale = 1.0f / pixel_scale;
    // The renderer uploads RGBA; converted here, off the window's thread when built there.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    set.atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
}

}  // namespace

FontSetPtr build_fonts(const FontRequest& request, float pixel_scale, const FontFiles& files)
{
    FontSetPtr set(new FontSet);
    set->own_atlas = std::make_unique<ImFontAtlas>();
    set->atlas = set->own_atlas.get();
    build_into(*set, request, pixel_scale, files);
    return set;
}

ImFontAtlas* font_atlas(FontSet& fonts)
{
    return fonts.atlas;
}

float font_pixel_scale(const FontSet& fonts)
{
    return fonts.pixel_scale;
}

void use_fonts(FontSetPtr fonts)
{
    if (fonts && fonts->atlas == ImGui::GetIO().Fonts)
        adopt(std::move(fonts));
}

std::string drawable_text(std::string_view utf8)
{
    const FontSet* set = loaded_fonts();
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        const char32_t cp = next_code_point(utf8, i);
        if (invisible(cp))
            continue;
        if (cp > 0xFFFF && set) {
            const auto found = set->stand_ins.find(cp);
            utf8_append(out, found != set->stand_ins.end() ? found->second : replacement);
            continue;
        }
        out.append(utf8.substr(start, i - start));
    }
    return out;
}

LabelFont label_font(float size, bool strong)
{
    const FontSet* set = loaded_fonts();
    ImFont* font = ImGui::GetFont();
    if (set) {
        font = set->body;
        if (strong && !set->strong.empty()) {
            const float pixels = raster_pixels(size, set->pixel_scale);
            const StrongFont* best = &set->strong.front();
            for (const StrongFont& candidate : set->strong)
                if (std::fabs(candidate.pixels - pixels) < std::fabs(best->pixels - pixels))
                    best = &candidate;
            font = best->font;
        }
    }
    const float points = font->FontSize * font->Scale;
    const float scale = points > 0.0f ? display_points(size) / points : 1.0f;
    return {font, scale};
}
