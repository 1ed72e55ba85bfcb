// The fonts of the labels. For every character the window will draw, the
// system's font service (platform/fonts.h) names a face that has it: the
// user-interface family (DejaVu Sans, Segoe UI, ...) regular for the body
// style and bold for the strong labels, other faces merged in for what it
// lacks (CJK, Thai, pictographs, ...). Only the characters used are rasterised.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

// What the fonts must hold: every text that will be drawn (the screens' own
// and the configured names; case variants of what they use are added for the
// typed search text) and the sizes of the strong labels, in points.
struct FontRequest {
    std::vector<std::string> texts;
    std::vector<float> strong_sizes;
};

// Every character the atlas lacks is drawn as the text face's missing-glyph
// box, a glyph of its own at this code point: a control character, which no
// text draws as itself, and low, as Dear ImGui's tables of a font's glyphs
// reach up to its highest code point.
constexpr char32_t missing_glyph_box = 0x0001;

// U+FFFD, the replacement character (what malformed text shows), is a glyph
// of its own at this code point, for the same reason.
constexpr char32_t replacement_glyph = 0x0002;

// The fonts in an atlas of their own, built without touching any Dear ImGui
// context, so that a second thread can build them while the window opens.
// pixel_scale: display pixels per point. Characters no font has are named on
// standard error, once; without any usable font the built-in one is used.
// Hand the atlas to ImGui::CreateContext, then the fonts to use_fonts.
struct FontSet;
struct FontSetDelete {
    void operator()(FontSet* fonts) const;
};
using FontSetPtr = std::unique_ptr<FontSet, FontSetDelete>;
// Starts finding the faces for a later build_fonts of the same request, where
// the system gains by it (off the window's start; see platform_font_faces_ahead).
void find_fonts_ahead(const FontRequest& request);
FontSetPtr build_fonts(const FontRequest& request, float pixel_scale);
// The same, with the scale asked for only once the faces are found and open,
// just before the glyphs are rasterised: the fonts can start before the
// window system that tells the scale is up.
FontSetPtr build_fonts(const FontRequest& request, const std::function<float()>& pixel_scale);
// The same faces rasterised anew for another scale (before use_fonts).
void rescale_fonts(FontSet& fonts, float pixel_scale);
ImFontAtlas* font_atlas(FontSet& fonts);
float font_pixel_scale(const FontSet& fonts);  // as sanitised for the atlas
// Makes them the fonts of the current context, which must have been created
// with their atlas; they are freed with that context (or the next fonts).
void use_fonts(FontSetPtr fonts);

// The text as Dear ImGui draws it with these fonts: without the characters
// that only steer the shaping of their neighbours (variation selectors,
// joiners; without a shaper they would show as boxes), and with U+FFFD, and
// each malformed byte, as replacement_glyph.
std::string drawable_text(std::string_view utf8);

// The font for a label of `size` points and the window font scale that shows
// it at that size (sizes outside 1..2048 points are shown at the nearest end).
struct LabelFont {
    ImFont* font;
    float scale;
};
LabelFont label_font(float size, bool strong);

// A glyph of a shaped text as drawn from the atlas: its corners in the
// font's pixels from the pen's start on the line's top, and its texture place.
struct PlacedGlyph {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};
// Where a cluster (the glyphs of one or more characters that shaping keeps
// together) lies: from its first byte in the text, between two pen positions,
// in a run of either direction.
struct PlacedCluster {
    uint32_t start;
    float left, right;
    bool rtl;
};
// Places a text shaped (once, then kept) in the strong style for the label
// font of `size`, or in the body style, from `pen` on, and moves the pen past
// it; with `clusters`, also where each cluster lies, left to right. False when
// the current fonts cannot (the built-in font stands in).
bool place_text(std::string_view text, float size, bool strong, float& pen, std::vector<PlacedGlyph>& out,
                std::vector<PlacedCluster>* clusters = nullptr);

// The runs of a strong text as shaped, with the font file and face each was
// shaped from.
struct GlyphRun;
struct ShapedRunView {
    std::string path;
    int index;
    const GlyphRun* run;
};
std::vector<ShapedRunView> strong_text_runs(std::string_view text);

// What goes to the rasteriser for a size: 6..96 pixels, 13 points for a NaN.
float raster_pixels(float size, float pixel_scale);
