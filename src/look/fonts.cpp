#include "look/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "imgui.h"
#include "imgui_internal.h"
#include "look/glyph_raster.h"
#include "look/shaping.h"
#include "platform/fonts.h"
#include "platform/platform.h"
#include "text/lower.h"
#include "text/utf8.h"
#include "trace/trace.h"

namespace {

constexpr float body_points = 13.0f;  // Dear ImGui's default text size
constexpr float min_raster = 6.0f, max_raster = 96.0f;
constexpr float min_display = 1.0f, max_display = 2048.0f;
constexpr char32_t replacement = 0xFFFD;
constexpr size_t max_characters = 8192;
// Dear ImGui indexes each font's glyphs by code point, two arrays up to the
// highest one: a pictograph (U+1F4CB) makes them a megabyte a font, most of
// it never read. Characters above this are placed in the atlas as glyphs of
// ours instead, drawn by glyph like the glyphs only shaping makes.
constexpr char32_t max_indexed = 0xFFFF;

// Dear ImGui's code point of a character of ours: U+FFFD, in every style, is
// a glyph of ours at a low one, else it alone would make those arrays 512 KiB
// a font, where the texts' characters mostly lie far below it.
ImWchar indexed_as(char32_t c)
{
    return static_cast<ImWchar>(c == replacement ? replacement_glyph : c);
}

// One face and the characters of a style it draws. A face the system
// thickens for bold is drawn by us: the atlas builder cannot thicken.
struct FaceUse {
    TtfFace face;
    bool embolden = false;
    std::vector<char32_t> chars;  // ascending
    ImVector<ImWchar> ranges;     // those the atlas builder rasterises; must outlive the atlas
    std::string path;
    std::unique_ptr<ShapingFont> shaping;
};

// A style, regular or bold: its faces, the first one's metrics for all.
using Style = std::vector<FaceUse>;

// A glyph rasterised by us, waiting for its place in the atlas: one that
// stands for a character, or one only shaping makes (a ligature, a joined or
// contextual form), known by its face and glyph index.
struct OwnGlyph {
    ImFont* font;
    char32_t code_point;  // for a glyph that stands for a character
    bool shaped;          // else: face and glyph index in shaped_key
    uint64_t shaped_key;
    int rect;
    GlyphBitmap bitmap;
};

uint64_t glyph_key(uint32_t face, uint32_t glyph)
{
    return (uint64_t{face} << 32) | glyph;
}

// Where a glyph of a font is in the atlas, in the font's pixels from the pen
// on the line's top.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

// What shaping needs of a style: the faces' HarfBuzz fonts, the face of each
// character, the texts shaped so far (each once), and the glyphs that no
// character stands for, which the atlas must hold too.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
struct StyleShaping {
    std::vector<const ShapingFont*> fonts;
    std::unordered_map<char32_t, int> face_of;
    std::unordered_map<std::string, ShapedText, TextHash, std::equal_to<>> shaped;
    std::set<uint64_t> shaped_glyphs;
};

// One font of the atlas (a style at a size) as shaped text is drawn from it.
struct PlacedFont {
    float em = 0;  // pixels per em
    std::unordered_map<uint64_t, GlyphQuad> quads;
};

struct StrongFont {
    float pixels;
    ImFont* font;
    PlacedFont placed;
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
    std::vector<float> strong_sizes;
    Style regular, bold;
    StyleShaping regular_shaping, bold_shaping;  // labels and the search field are drawn shaped
    PlacedFont body_placed;
    std::map<std::string, std::unique_ptr<FileView>> files;  // what the faces are read from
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

// Characters that only steer the shaping of their neighbours.
bool invisible(char32_t cp)
{
    return (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0x200B && cp <= 0x200D) || cp == 0x2060 || cp == 0xFEFF
        || (cp >= 0xE0100 && cp <= 0xE01EF);
}

// What a label can show: no controls, surrogates or invisible characters.
bool drawable(char32_t cp)
{
    return cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F) && !(cp >= 0xD800 && cp <= 0xDFFF) && !invisible(cp);
}

float display_points(float size)
{
    if (!(size >= min_display))
        return min_display;  // NaN, zero, negative, tiny
    return size > max_display ? max_display : size;
}

std::string lower_of(char32_t cp)
{
    std::string text;
    utf8_append(text, cp);
    return utf8_lower(text);
}

// What the fonts hold: ASCII and U+FFFD (what malformed text shows) in every
// style; the texts' characters in the order they first appear, the screens'
// own first; for the body style also Latin-1 and what the user may type into
// the search field to find a text: the case variants of its characters within
// their 128-character block, where nearly every script keeps its capitals
// beside its small letters. Dear ImGui holds fewer than 65535 glyphs a font and
// each costs texture, so beyond max_characters the rest are drawn as boxes.
struct Wanted {
    std::set<char32_t> strong, body;  // body holds strong
    std::set<char32_t> used;          // every character of the texts
};

Wanted wanted_code_points(const FontRequest& request)
{
    Wanted out;
    auto add = [&out](char32_t c, bool strong) {
        if (!out.body.count(c) && out.body.size() >= max_characters)
            return;
        out.body.insert(c);
        if (strong)
            out.strong.insert(c);
    };
    for (char32_t c = 0x20; c <= 0x7E; ++c)
        add(c, true);
    add(replacement, true);
    for (char32_t c = 0xA0; c <= 0xFF; ++c)
        add(c, false);
    std::map<char32_t, std::vector<std::string>> blocks;  // each block's characters lower-cased
    for (std::string_view text : request.texts)
        for (size_t i = 0; i < text.size();) {
            const char32_t c = next_code_point(text, i);
            if (!drawable(c) || !out.used.insert(c).second)
                continue;
            add(c, true);
            const char32_t block = c & ~char32_t{0x7F};
            auto [lowered, fresh] = blocks.try_emplace(block);
            if (fresh)
                for (char32_t b = block; b <= (block | 0x7F); ++b)
                    lowered->second.push_back(drawable(b) ? lower_of(b) : std::string());
            for (char32_t b = block; b <= (block | 0x7F); ++b)
                if (drawable(b) && lowered->second[b - block] == lowered->second[c - block])
                    add(b, false);
        }
    return out;
}

// What the system's font service is asked: the strong style's characters in
// bold, then every character in the regular style.
std::vector<FontQuery> style_queries(const Wanted& wanted)
{
    return {{std::u32string(wanted.strong.begin(), wanted.strong.end()), true},
            {std::u32string(wanted.body.begin(), wanted.body.end()), false}};
}

// Mapped, not read: only the tables and glyphs used are ever read (a CJK or
// symbol font is megabytes). The atlas reads the same bytes; it copies none.
bool open_face(FontSet& set, const FontFace& offered, TtfFace& face)
{
    auto& file = set.files[offered.path];
    if (!file) {
        file = std::make_unique<FileView>();
        OsError error;
        if (!platform_map_file(offered.path, *file, error))
            file->size = 0;
    }
    face = TtfFace{std::string_view(file->data, file->size), offered.index};
    return ttf_usable(face);
}

// The system's faces for the characters, each character given to the first
// offered face that can draw it. The face of U+0020 comes first: its metrics
// are the style's, and it is never drawn by us. Without one the style has no
// faces (the built-in font stands in).
void plan_style(FontSet& set, const FontQuery& query, Style& style, std::set<char32_t>& missing)
{
    const std::u32string& chars = query.chars;
    const FontFaces found = platform_font_faces(chars, query.bold);
    ZYL_TRACE_SCOPE("fonts", "faces: open files, check characters");
    std::vector<int> use_of(found.faces.size(), -2);  // -2: not opened yet, -1: unusable
    std::vector<char32_t> unfound;
    for (size_t i = 0; i < chars.size(); ++i) {
        int chosen = -1;
        for (int offered : found.choices[i]) {
            const FontFace& face = found.faces[static_cast<size_t>(offered)];
            int& use = use_of[static_cast<size_t>(offered)];
            if (use == -2) {
                TtfFace opened;
                use = open_face(set, face, opened) ? static_cast<int>(style.size()) : -1;
                if (use >= 0)
                    style.push_back({opened, face.embolden, {}, {}, face.path, nullptr});
            }
            if (use >= 0 && ttf_draws(style[static_cast<size_t>(use)].face, chars[i])) {
                chosen = use;
                break;
            }
        }
        if (chosen < 0)
            unfound.push_back(chars[i]);
        else
            style[static_cast<size_t>(chosen)].chars.push_back(chars[i]);
    }
    style.erase(std::remove_if(style.begin(), style.end(), [](const FaceUse& use) { return use.chars.empty(); }),
                style.end());
    const auto space = std::find_if(style.begin(), style.end(),
                                    [](const FaceUse& use) { return use.chars.front() == U' '; });
    if (space == style.end()) {
        style.clear();
        return;
    }
    std::rotate(style.begin(), space, space + 1);
    missing.insert(unfound.begin(), unfound.end());
    for (FaceUse& use : style) {
        ImVector<ImWchar>& ranges = use.ranges;
        for (char32_t c : use.chars) {
            if ((use.embolden && !is_white_space(c)) || c > max_indexed || c == replacement)
                continue;  // thickened or placed by us
            if (!ranges.empty() && ranges.back() + 1 == static_cast<ImWchar>(c)) {
                ranges.back() = static_cast<ImWchar>(c);
            } else {
                ranges.push_back(static_cast<ImWchar>(c));
                ranges.push_back(static_cast<ImWchar>(c));
            }
        }
        ranges.push_back(0);
    }
}

// A glyph of ours in the font: a custom atlas rectangle, its pixels copied in
// once the atlas is built.
void add_own_glyph(ImFontAtlas& atlas, ImFont* font, char32_t code_point, GlyphBitmap bitmap,
                   std::vector<OwnGlyph>& own)
{
    if (bitmap.width <= 0 || bitmap.height <= 0) {
        bitmap.width = bitmap.height = 1;  // the atlas wants a real rectangle
        bitmap.alpha.assign(1, 0);
    }
    const int rect = atlas.AddCustomRectFontGlyph(font, static_cast<ImWchar>(code_point), bitmap.width, bitmap.height,
                                                  bitmap.advance, ImVec2(static_cast<float>(bitmap.left),
                                                                         static_cast<float>(bitmap.top)));
    own.push_back({font, code_point, false, 0, rect, std::move(bitmap)});
}

// A glyph only shaping makes, in a rectangle of its own.
void add_shaped_glyph(ImFontAtlas& atlas, ImFont* font, uint64_t key, GlyphBitmap bitmap, std::vector<OwnGlyph>& own)
{
    if (bitmap.width <= 0 || bitmap.height <= 0) {
        bitmap.width = bitmap.height = 1;
        bitmap.alpha.assign(1, 0);
    }
    const int rect = atlas.AddCustomRectRegular(bitmap.width, bitmap.height);
    own.push_back({font, 0, true, key, rect, std::move(bitmap)});
}

// One font of a style at a pixel size: the first face at that size, the others
// merged in at the same em, so every script's letters are alike in size.
// With shaping, also the glyphs only shaping makes.
ImFont* add_style(ImFontAtlas& atlas, const Style& style, float pixels, std::vector<OwnGlyph>& own,
                  const StyleShaping* shaping = nullptr)
{
    if (style.empty())
        return nullptr;
    const TtfFace& first = style.front().face;
    const float em = ttf_em_for_pixel_height(first, pixels);
    ImFont* font = nullptr;
    for (const FaceUse& use : style) {
        if (use.ranges.size() < 2)
            continue;
        // Dear ImGui copies font data it is not to own; given to own, it keeps
        // the pointer. So it is given, then told that it does not own it after
        // all: the set frees the bytes (it only ever reads them).
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = true;
        cfg.FontNo = use.face.index;
        cfg.MergeMode = font != nullptr;
        const float size = font ? ttf_pixel_height_for_em(use.face, em) : pixels;
        ImFont* added = atlas.AddFontFromMemoryTTF(const_cast<char*>(use.face.data.data()),
                                                   static_cast<int>(use.face.data.size()), size, &cfg,
                                                   use.ranges.Data);
        atlas.ConfigData.back().FontDataOwnedByAtlas = false;
        font = font ? font : added;
    }
    const int strength = std::max(1, static_cast<int>(std::lround(em / 24.0f)));  // as FreeType's emboldening
    for (size_t f = 0; f < style.size(); ++f) {
        const FaceUse& use = style[f];
        for (char32_t c : use.chars) {
            const int thicken = use.embolden && !is_white_space(c) ? strength : 0;
            GlyphBitmap bitmap;
            if (c > max_indexed) {
                const uint32_t glyph = use.shaping ? use.shaping->glyph(c) : 0;
                if (glyph != 0 && font && ttf_rasterise(use.face, static_cast<int>(glyph), em, thicken, bitmap))
                    add_shaped_glyph(atlas, font, glyph_key(static_cast<uint32_t>(f), glyph), std::move(bitmap), own);
            } else if ((thicken || c == replacement) && font
                       && ttf_rasterise(use.face, ttf_glyph(use.face, c), em, thicken, bitmap)) {
                add_own_glyph(atlas, font, indexed_as(c), std::move(bitmap), own);
            }
        }
    }
    GlyphBitmap box;
    if (ttf_rasterise(first, 0, em, 0, box))
        add_own_glyph(atlas, font, missing_glyph_box, std::move(box), own);
    if (shaping && font)
        for (uint64_t key : shaping->shaped_glyphs) {
            const FaceUse& use = style[static_cast<size_t>(key >> 32)];
            GlyphBitmap bitmap;
            if (ttf_rasterise(use.face, static_cast<int>(key & 0xFFFFFFFFu), em, use.embolden ? strength : 0, bitmap))
                add_shaped_glyph(atlas, font, key, std::move(bitmap), own);
        }
    return font;
}

// Where each glyph of a style's font lies in the built atlas: the glyph of
// each character the font holds, and the glyphs only shaping makes.
PlacedFont place_glyphs(ImFontAtlas& atlas, const ImFont* font, const Style& style,
                        const std::vector<OwnGlyph>& own)
{
    PlacedFont placed;
    placed.em = ttf_em_for_pixel_height(style.front().face, font->FontSize);
    auto quad_of = [](const ImFontGlyph& g) { return GlyphQuad{g.X0, g.Y0, g.X1, g.Y1, g.U0, g.V0, g.U1, g.V1}; };
    for (size_t f = 0; f < style.size(); ++f) {
        const FaceUse& use = style[f];
        for (char32_t c : use.chars)
            if (const ImFontGlyph* glyph = font->FindGlyphNoFallback(indexed_as(c)))
                placed.quads.emplace(glyph_key(static_cast<uint32_t>(f), use.shaping->glyph(c)), quad_of(*glyph));
    }
    if (const ImFontGlyph* box = font->FindGlyphNoFallback(static_cast<ImWchar>(missing_glyph_box)))
        placed.quads[glyph_key(0, 0)] = quad_of(*box);
    const float ascent = std::floor(font->Ascent + 0.5f);
    for (const OwnGlyph& glyph : own) {
        const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(glyph.rect);
        if (!glyph.shaped || glyph.font != font || !rect || !rect->IsPacked())
            continue;
        ImVec2 uv0, uv1;
        atlas.CalcCustomRectUV(rect, &uv0, &uv1);
        const float x0 = static_cast<float>(glyph.bitmap.left), y0 = ascent + static_cast<float>(glyph.bitmap.top);
        placed.quads[glyph.shaped_key] = {x0, y0, x0 + rect->Width, y0 + rect->Height, uv0.x, uv0.y, uv1.x, uv1.y};
    }
    return placed;
}

void copy_own_glyphs(ImFontAtlas& atlas, const std::vector<OwnGlyph>& own)
{
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    if (!pixels)
        return;
    for (const OwnGlyph& glyph : own) {
        const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(glyph.rect);
        if (!rect || !rect->IsPacked())
            continue;
        for (int y = 0; y < glyph.bitmap.height && rect->Y + y < height; ++y)
            for (int x = 0; x < glyph.bitmap.width && rect->X + x < width; ++x)
                pixels[(rect->Y + y) * width + rect->X + x] =
                    glyph.bitmap.alpha[static_cast<size_t>(y * glyph.bitmap.width + x)];
        if (glyph.shaped)
            continue;
        // The offset was given from the baseline; the atlas measures from the line's top.
        const ImWchar code_point = static_cast<ImWchar>(glyph.code_point);
        if (auto* placed = const_cast<ImFontGlyph*>(glyph.font->FindGlyphNoFallback(code_point))) {
            const float ascent = std::floor(glyph.font->Ascent + 0.5f);
            placed->Y0 += ascent;
            placed->Y1 += ascent;
        }
    }
    // What the atlas lacks is drawn as the box.
    for (ImFont* font : atlas.Fonts)
        if (font->FindGlyphNoFallback(static_cast<ImWchar>(missing_glyph_box))) {
            font->FallbackChar = static_cast<ImWchar>(missing_glyph_box);
            font->BuildLookupTable();
        }
}

// Fills the set's atlas anew from its faces; no Dear ImGui context is used.
void fill_atlas(FontSet& set, float pixel_scale)
{
    if (!(pixel_scale > 0.0f) || !std::isfinite(pixel_scale) || pixel_scale > 8.0f)
        pixel_scale = 1.0f;
    set.pixel_scale = pixel_scale;
    ImFontAtlas& atlas = *set.atlas;
    atlas.Clear();
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;  // less texture to convert and upload
    set.strong.clear();
    set.body_placed = {};

    ImFont* builtin = nullptr;
    auto fallback = [&]() {
        if (!builtin)
            builtin = atlas.AddFontDefault();
        return builtin;
    };
    std::vector<OwnGlyph> own;
    ZYL_TRACE_SCOPE("fonts", "atlas: glyphs, build");
    set.body = add_style(atlas, set.regular, raster_pixels(body_points, pixel_scale), own, &set.regular_shaping);
    if (!set.body)
        set.body = fallback();
    for (float size : set.strong_sizes) {
        const float pixels = raster_pixels(size, pixel_scale);
        bool known = false;
        for (const StrongFont& strong : set.strong)
            known = known || strong.pixels == pixels;
        if (known)
            continue;
        ImFont* font = add_style(atlas, set.bold, pixels, own, &set.bold_shaping);
        set.strong.push_back({pixels, font ? font : fallback(), {}});
    }

    ZYL_TRACE_MARK("fonts", "atlas: own glyphs rasterised, build starts");
    if (!atlas.Build()) {
        std::fprintf(stderr, "Font atlas could not be built, using the built-in font\n");
        atlas.Clear();
        set.body = atlas.AddFontDefault();
        for (StrongFont& strong : set.strong)
            strong.font = set.body;
        atlas.Build();
    } else {
        ZYL_TRACE_SCOPE("fonts", "atlas: own glyphs copied, glyphs placed");
        copy_own_glyphs(atlas, own);
        for (StrongFont& strong : set.strong)
            if (strong.font != builtin && !set.bold.empty())
                strong.placed = place_glyphs(atlas, strong.font, set.bold, own);
        if (set.body != builtin && !set.regular.empty())
            set.body_placed = place_glyphs(atlas, set.body, set.regular, own);
    }
    ZYL_TRACE_MARK("fonts", "atlas: built (rasterised, packed)");
    // The atlas is rasterised in display pixels; layout happens in points.
    for (ImFont* font : atlas.Fonts)
        font->Scale = 1.0f / pixel_scale;
}

// Characters whose text is shaped with the same glyphs it has unshaped, bar
// positions: most Latin, Greek and Cyrillic, CJK, symbols. A text of only
// these is shaped when first drawn; any other when the fonts are built, so
// that the glyphs shaping makes are in the atlas.
bool shapes_to_own_glyphs(char32_t c)
{
    return (c >= 0x20 && c <= 0x2FF) || (c >= 0x370 && c <= 0x52F) || (c >= 0x1E00 && c <= 0x1FFF)
        || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) || (c >= 0x2070 && c <= 0x2BFF)
        || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFF00 && c <= 0xFFEF);
}

const ShapedText& shaped_in(StyleShaping& shaping, std::string_view text)
{
    auto found = shaping.shaped.find(text);
    if (found != shaping.shaped.end())
        return found->second;
    const FaceOf face_of = [&shaping](char32_t c) {
        const auto face = shaping.face_of.find(c);
        return face == shaping.face_of.end() ? -1 : face->second;
    };
    return shaping.shaped.emplace(std::string(text), shape_text(text, shaping.fonts, face_of)).first->second;
}

// The texts to shape when the fonts are built: those not plain (most are
// ASCII, told at a glance).
std::vector<const std::string*> texts_shaped_at_once(const std::vector<std::string>& texts)
{
    std::vector<const std::string*> out;
    for (const std::string& text : texts) {
        if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            continue;
        bool plain = true;
        for (size_t i = 0; i < text.size() && plain;)
            plain = shapes_to_own_glyphs(next_code_point(text, i));
        if (!plain)
            out.push_back(&text);
    }
    return out;
}

// HarfBuzz fonts for the style's faces; the texts that need it shaped now,
// and the glyphs they use that no character of the atlas stands for noted.
// What texts shaped only when drawn may still make (ligatures and the like)
// is noted too: from the characters of plain texts, or from every character
// when `typed` (what is typed into the search field is shaped as typed, so
// a word typed halfway has its own joined forms).
void prepare_shaping(Style& style, StyleShaping& shaping, const std::vector<const std::string*>& texts, bool typed)
{
    std::set<uint64_t> nominal;
    for (size_t f = 0; f < style.size(); ++f) {
        FaceUse& use = style[f];
        use.shaping = std::make_unique<ShapingFont>(use.face);
        shaping.fonts.push_back(use.shaping.get());
        for (char32_t c : use.chars) {
            shaping.face_of.emplace(c, static_cast<int>(f));
            nominal.insert(glyph_key(static_cast<uint32_t>(f), use.shaping->glyph(c)));
        }
    }
    if (style.empty())
        return;
    for (size_t f = 0; f < style.size(); ++f) {
        std::vector<uint32_t> from;
        for (char32_t c : style[f].chars)
            if (typed || shapes_to_own_glyphs(c))
                from.push_back(style[f].shaping->glyph(c));
        if (from.empty())
            continue;
        for (uint32_t glyph : substitution_closure(*style[f].shaping, from, typed)) {
            const uint64_t key = glyph_key(static_cast<uint32_t>(f), glyph);
            if (!nominal.count(key) && glyph != 0)
                shaping.shaped_glyphs.insert(key);
        }
    }
    for (const std::string* text : texts) {
        for (const GlyphRun& run : shaped_in(shaping, *text).runs)
            for (const ShapedGlyph& glyph : run.glyphs) {
                const uint64_t key = glyph_key(run.face, glyph.glyph);
                if (!nominal.count(key) && key != glyph_key(0, 0))
                    shaping.shaped_glyphs.insert(key);
            }
    }
}

void report_missing(const std::set<char32_t>& missing)
{
    if (missing.empty())
        return;
    std::string names;
    for (char32_t c : missing) {
        char name[16];
        std::snprintf(name, sizeof name, " U+%04X", static_cast<unsigned>(c));
        names += name;
    }
    std::fprintf(stderr, "No font has%s: drawn as boxes\n", names.c_str());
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

void find_fonts_ahead(const FontRequest& request)
{
    platform_font_faces_ahead([&request] { return style_queries(wanted_code_points(request)); });
}

FontSetPtr build_fonts(const FontRequest& request, float pixel_scale)
{
    return build_fonts(request, [pixel_scale] { return pixel_scale; });
}

FontSetPtr build_fonts(const FontRequest& request, const std::function<float()>& pixel_scale)
{
    FontSetPtr set(new FontSet);
    set->own_atlas = std::make_unique<ImFontAtlas>();
    set->atlas = set->own_atlas.get();
    set->strong_sizes = request.strong_sizes;

    const Wanted wanted = wanted_code_points(request);
    std::set<char32_t> missing;
    const std::vector<FontQuery> queries = style_queries(wanted);
    plan_style(*set, queries[0], set->bold, missing);
    plan_style(*set, queries[1], set->regular, missing);
    platform_font_faces_done();  // the faces are chosen and open
    if (set->regular.empty() || set->bold.empty())
        std::fprintf(stderr, "No usable font found, using the built-in font\n");
    std::set<char32_t> named;
    size_t beyond = 0;
    for (char32_t c : wanted.used) {
        if (missing.count(c))
            named.insert(c);
        beyond += wanted.strong.count(c) ? 0 : 1;
    }
    report_missing(named);
    const std::vector<const std::string*> shaped_now = texts_shaped_at_once(request.texts);
    {
        ZYL_TRACE_SCOPE("fonts", "shaping: texts and their glyphs");
        prepare_shaping(set->bold, set->bold_shaping, shaped_now, false);
        prepare_shaping(set->regular, set->regular_shaping, shaped_now, true);
    }
    if (beyond > 0)
        std::fprintf(stderr, "More than %s different characters: %s drawn as boxes\n",
                     std::to_string(max_characters).c_str(), std::to_string(beyond).c_str());

    fill_atlas(*set, pixel_scale());
    return set;
}

void rescale_fonts(FontSet& fonts, float pixel_scale)
{
    fill_atlas(fonts, pixel_scale);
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
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        const char32_t c = next_code_point(utf8, i);
        if (c == replacement)  // also each malformed byte
            utf8_append(out, replacement_glyph);
        else if (!invisible(c))
            out.append(utf8.substr(start, i - start));
    }
    return out;
}

namespace {

// The strong font for a size: the one rasterised nearest to it.
const StrongFont* nearest_strong(const FontSet& set, float size)
{
    if (set.strong.empty())
        return nullptr;
    const float pixels = raster_pixels(size, set.pixel_scale);
    const StrongFont* best = &set.strong.front();
    for (const StrongFont& candidate : set.strong)
        if (std::fabs(candidate.pixels - pixels) < std::fabs(best->pixels - pixels))
            best = &candidate;
    return best;
}

}  // namespace

bool place_text(std::string_view text, float size, bool strong, float& pen, std::vector<PlacedGlyph>& out,
                std::vector<PlacedCluster>* clusters)
{
    FontSet* set = current_fonts.get();
    if (!loaded_fonts())
        return false;
    const StrongFont* font = strong ? nearest_strong(*set, size) : nullptr;
    if (strong && !font)
        return false;
    const PlacedFont& placed = strong ? font->placed : set->body_placed;
    StyleShaping& shaping = strong ? set->bold_shaping : set->regular_shaping;
    if (placed.quads.empty())
        return false;
    const auto box = placed.quads.find(glyph_key(0, 0));
    for (const GlyphRun& run : shaped_in(shaping, text).runs) {
        const float scale = placed.em / static_cast<float>(shaping.fonts[run.face]->units_per_em());
        for (const ShapedGlyph& glyph : run.glyphs) {
            auto quad = placed.quads.find(glyph_key(run.face, glyph.glyph));
            if (quad == placed.quads.end())
                quad = box;
            if (quad != placed.quads.end()) {
                const GlyphQuad& q = quad->second;
                const float x = std::round(pen + static_cast<float>(glyph.x_offset) * scale);
                const float y = std::round(-static_cast<float>(glyph.y_offset) * scale);
                if (q.x1 > q.x0)
                    out.push_back({x + q.x0, y + q.y0, x + q.x1, y + q.y1, q.u0, q.v0, q.u1, q.v1});
            }
            const float advance = static_cast<float>(glyph.x_advance) * scale;
            if (clusters) {
                if (!clusters->empty() && clusters->back().start == glyph.cluster)
                    clusters->back().right = std::max(clusters->back().right, pen + advance);
                else
                    clusters->push_back({glyph.cluster, pen, pen + advance, (run.level & 1) != 0});
            }
            pen += advance;
        }
    }
    return true;
}

std::vector<ShapedRunView> strong_text_runs(std::string_view text)
{
    std::vector<ShapedRunView> views;
    FontSet* set = current_fonts.get();
    if (!loaded_fonts() || set->bold.empty())
        return views;
    for (const GlyphRun& run : shaped_in(set->bold_shaping, text).runs)
        views.push_back({set->bold[run.face].path, set->bold[run.face].face.index, &run});
    return views;
}

LabelFont label_font(float size, bool strong)
{
    const FontSet* set = loaded_fonts();
    ImFont* font = ImGui::GetFont();
    if (set) {
        font = set->body;
        if (const StrongFont* best = strong ? nearest_strong(*set, size) : nullptr)
            font = best->font;
    }
    const float points = font->FontSize * font->Scale;
    const float scale = points > 0.0f ? display_points(size) / points : 1.0f;
    return {font, scale};
}
