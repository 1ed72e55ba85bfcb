// The fonts of the labels. Dear ImGui's built-in font has ASCII only, so the
// screens use DejaVu Sans (Segoe UI on Windows): regular for the body style,
// bold for the strong labels. Its atlas holds 16-bit code points only, so
// pictographs and other characters above U+FFFF become glyphs of our own at
// private-use code points, rasterised from a symbol font.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts.h"

struct ImFont;
struct ImFontAtlas;

// What the fonts must hold: every text that will be drawn (the screens' own
// and the configured names; case variants of what they use are added for the
// typed search text) and the sizes of the strong labels, in points.
struct FontRequest {
    std::vector<std::string> texts;
    std::vector<float> strong_sizes;
};

// The fonts in an atlas of their own, built without touching any Dear ImGui
// context, so that a second thread can build them while the window opens.
// pixel_scale: display pixels per point. Missing files: a line on standard
// error and the built-in font. Hand the atlas to ImGui::CreateContext, then
// the fonts to use_fonts.
struct FontSet;
struct FontSetDelete {
    void operator()(FontSet* fonts) const;
};
using FontSetPtr = std::unique_ptr<FontSet, FontSetDelete>;
FontSetPtr build_fonts(const FontRequest& request, float pixel_scale, const FontFiles& files = platform_font_files());
ImFontAtlas* font_atlas(FontSet& fonts);
float font_pixel_scale(const FontSet& fonts);  // as sanitised for the atlas
// Makes them the fonts of the current context, which must have been created
// with their atlas; they are freed with that context (or the next fonts).
void use_fonts(FontSetPtr fonts);

// The text as the atlas can draw it: code points above U+FFFF replaced by
// their private-use stand-ins, variation selectors and joiners dropped.
std::string drawable_text(std::string_view utf8);

// The font for a label of `size` points and the window font scale that shows
// it at that size (sizes outside 1..2048 points are shown at the nearest end).
struct LabelFont {
    ImFont* font;
    float scale;
};
LabelFont label_font(float size, bool strong);

// What goes to the rasteriser for a size: 6..96 pixels, 13 points for a NaN.
float raster_pixels(float size, float pixel_scale);
