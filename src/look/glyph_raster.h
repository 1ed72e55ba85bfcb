// A few questions to one face of a font file, answered by the rasteriser
// that Dear ImGui carries (stb_truetype): which characters it can draw, how
// its sizes relate, and the glyphs the atlas builder does not make itself
// (thickened ones for a synthetic bold, the missing-glyph box).
#pragma once

#include <string_view>
#include <vector>

struct TtfFace {
    std::string_view data;  // the whole font file
    int index = 0;          // the face within a collection
};

struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;        // from the pen position on the baseline, y down
    float advance = 0;
    std::vector<unsigned char> alpha;  // width * height coverage values
};

// True when stb_truetype can open the face.
bool ttf_usable(TtfFace face);
// The glyph of a character; 0 (the missing-glyph box) when the face has none.
int ttf_glyph(TtfFace face, char32_t code_point);
// True when the face draws the character: it has a glyph for it with an
// outline (white space has none; some faces hold empty placeholders).
bool ttf_draws(TtfFace face, char32_t code_point);
// Size of the em square when the face is set at a pixel height as Dear ImGui
// sets it (ascent - descent = pixel height), and the other way round.
float ttf_em_for_pixel_height(TtfFace face, float pixel_height);
float ttf_pixel_height_for_em(TtfFace face, float em_pixels);
// The glyph as a coverage mask at the given em size, widened by `embolden`
// pixels (each pixel takes the darkest of those to its left).
bool ttf_rasterise(TtfFace face, int glyph, float em_pixels, int embolden, GlyphBitmap& out);
