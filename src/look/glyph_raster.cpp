#include "look/glyph_raster.h"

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

bool open_font(FontBytes data, stbtt_fontinfo& info)
{
    if (data.size() < 12)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
    if (offset < 0)
        return false;
    return stbtt_InitFont(&info, bytes, offset) != 0;
}

}  // namespace

bool ttf_usable(FontBytes data)
{
    stbtt_fontinfo info;
    return open_font(data, info);
}

float ttf_em_for_pixel_height(FontBytes data, float pixel_height)
{
    stbtt_fontinfo info;
    if (!open_font(data, info))
        return pixel_height;
    const float per_height = stbtt_ScaleForPixelHeight(&info, 1.0f);
    const float per_em = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
    if (!(per_height > 0) || !(per_em > 0))
        return pixel_height;
    return pixel_height * per_height / per_em;
}

bool ttf_rasterise(FontBytes data, char32_t code_point, float em_pixels, GlyphBitmap& out)
{
    stbtt_fontinfo info;
    if (!open_font(data, info) || !(em_pixels > 0) || !std::isfinite(em_pixels))
        return false;
    const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(code_point));
    if (glyph == 0)
        return false;
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, em_pixels);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    out.width = x1 > x0 ? x1 - x0 : 0;
    out.height = y1 > y0 ? y1 - y0 : 0;
    out.left = x0;
    out.top = y0;
    out.advance = static_cast<float>(advance) * scale;
    out.alpha.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    if (out.width > 0 && out.height > 0)
        stbtt_MakeGlyphBitmap(&info, out.alpha.data(), out.width, out.height, out.width, scale, scale, glyph);
    return true;
}
