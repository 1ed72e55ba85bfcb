/*
 * Answers questions about one face of a font file and draws single glyphs as coverage masks,
 * through a private copy of stb_truetype. Nothing is kept between calls: the functions take the
 * raw file bytes and open the face anew through open_font, so no set-up is needed but the parsing
 * is paid for on each call. A face that cannot be opened gives false, glyph 0 or the size
 * unchanged.
 */
#include "look/glyph_raster.h"

#include "text/utf8.h"

// Our own private copy: every function static, so it cannot clash with the
// copy inside the Dear ImGui library.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wtype-limits"
#endif
#include "imstb_truetype.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cmath>

namespace {

bool open_font(TtfFace face, stbtt_fontinfo& info)
{
    // stb_truetype gets a bare pointer and no length, so data shorter than a font header is turned
    // away before it reads.
    if (face.data.size() < 12 || face.index < 0)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(face.data.data());
    const int offset = stbtt_GetFontOffsetForIndex(bytes, face.index);
    // The offset is negative when the file has no face of that index.
    if (offset < 0 || static_cast<size_t>(offset) >= face.data.size())
        return false;
    return stbtt_InitFont(&info, bytes, offset) != 0;
}

// Pixel heights per em: how Dear ImGui's size (ascent - descent) relates to the em.
float heights_per_em(const stbtt_fontinfo& info)
{
    // These are 1 / (ascent - descent) and 1 / units per em: ascent 1900, descent -500 and 2048
    // units give 2400 / 2048, about 1.17.
    const float per_height = stbtt_ScaleForPixelHeight(&info, 1.0f);
    const float per_em = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
    return per_height > 0 && per_em > 0 ? per_em / per_height : 1.0f;
}

}  // namespace

bool ttf_usable(TtfFace face)
{
    stbtt_fontinfo info;
    return open_font(face, info);
}

int ttf_glyph(TtfFace face, char32_t code_point)
{
    stbtt_fontinfo info;
    return open_font(face, info) ? stbtt_FindGlyphIndex(&info, static_cast<int>(code_point)) : 0;
}

bool ttf_draws(TtfFace face, char32_t code_point)
{
    stbtt_fontinfo info;
    if (!open_font(face, info))
        return false;
    const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(code_point));
    return glyph != 0 && (is_white_space(code_point) || !stbtt_IsGlyphEmpty(&info, glyph));
}

float ttf_em_for_pixel_height(TtfFace face, float pixel_height)
{
    stbtt_fontinfo info;
    return open_font(face, info) ? pixel_height / heights_per_em(info) : pixel_height;
}

float ttf_pixel_height_for_em(TtfFace face, float em_pixels)
{
    stbtt_fontinfo info;
    return open_font(face, info) ? em_pixels * heights_per_em(info) : em_pixels;
}

bool ttf_rasterise(TtfFace face, int glyph, float em_pixels, int embolden, GlyphBitmap& out)
{
    stbtt_fontinfo info;
    // Written as a negation, the comparison also refuses a NaN size.
    if (!open_font(face, info) || !(em_pixels > 0) || !std::isfinite(em_pixels) || embolden < 0)
        return false;
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, em_pixels);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    const int ink_width = x1 > x0 ? x1 - x0 : 0;
    out.height = y1 > y0 ? y1 - y0 : 0;
    // A glyph without ink stays zero wide, though its advance below still grows by embolden.
    out.width = ink_width > 0 ? ink_width + embolden : 0;
    out.left = x0;
    out.top = y0;
    out.advance = static_cast<float>(advance) * scale + static_cast<float>(embolden);
    out.alpha.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    if (out.width <= 0 || out.height <= 0)
        return true;
    // The stride is the widened width, which leaves the extra columns at the right zero for the
    // loop below to fill.
    stbtt_MakeGlyphBitmap(&info, out.alpha.data(), ink_width, out.height, out.width, scale, scale, glyph);
    for (int y = 0; y < out.height; ++y) {
        unsigned char* row = out.alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width);
        // Right to left, so that the pixels read are still the original ones: embolden 1 turns 0
        // 200 50 0 into 0 200 200 50.
        for (int x = out.width - 1; x >= 0; --x)
            for (int k = 1; k <= embolden && k <= x; ++k)
                row[x] = row[x - k] > row[x] ? row[x - k] : row[x];
    }
    return true;
}
