// A few questions to a TrueType file, answered by the rasteriser that Dear
// ImGui carries (stb_truetype), for glyphs the atlas builder cannot reach:
// code points above U+FFFF.
#pragma once

#include <string_view>
#include <vector>

using FontBytes = std::string_view;  // a whole font file

struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;        // from the pen position on the baseline, y down
    float advance = 0;
    std::vector<unsigned char> alpha;  // width * height coverage values
};

// True when the bytes hold a font stb_truetype can open.
bool ttf_usable(FontBytes data);
// Size of the em square of this font when it is set at a pixel height as
// Dear ImGui sets it (ascent - descent = pixel height).
float ttf_em_for_pixel_height(FontBytes data, float pixel_height);
// The glyph as a coverage mask at the given em size; false when absent.
bool ttf_rasterise(FontBytes data, char32_t code_point, float em_pixels, GlyphBitmap& out);
