/*
 * Converts between UTF-8 bytes and code points, and checks whole texts. The forward decoder holds
 * all the rules of well-formedness: the backward decoder only finds a likely start and hands over
 * to it, and the validator calls it for each non-ASCII sequence after skipping ASCII in blocks.
 * The encoder does not check its argument, so surrogates and values past the limit are the
 * caller's concern.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

size_t utf8_decode(std::string_view text, size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, min = 0x80, cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, min = 0x800, cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (text.size() - i < len)
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum for each length refuses overlong forms: C0 80 has a correct shape but yields 0,
    // below the 0x80 that two bytes must reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

size_t utf8_decode_before(std::string_view text, size_t end, char32_t& cp)
{
    // Back to the lead byte: at most three continuation bytes before it.
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    // The sequence must fill the whole gap up to end. For C3 A9 80 the search goes back to C3, but
    // decoding gives 2 bytes where 3 were crossed, so the result is 0.
    return utf8_decode(text, start, cp) == end - start ? end - start : 0;
}

void utf8_append(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool utf8_valid(std::string_view text)
{
    const size_t n = text.size();
    auto s = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < n) {
        // Configuration files are mostly ASCII: skip it in blocks.
#if defined(__SSE2__)
        while (n - i >= 16) {
            const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
            if (high) {
                // Bit k of the mask stands for byte k, so the count of trailing zeros is the
                // number of ASCII bytes before the first other one.
                i += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
                break;
            }
            i += 16;
        }
#else
        while (n - i >= 8) {
            uint64_t w;
            std::memcpy(&w, s + i, 8);
            if (w & 0x8080808080808080ull)
                break;
            i += 8;
        }
#endif
        // The block loop may have consumed the text exactly, and then s[i] would lie past its end.
        if (i == n)
            break;
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        const size_t len = utf8_decode(text, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}
