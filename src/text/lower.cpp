/*
 * Lower-cases UTF-8 text into a buffer in two phases: the leading ASCII part is changed in place,
 * and from the first byte of 0x80 or more the rest is decoded, mapped and appended one code point
 * at a time. A code point is looked up in the table of multi-character results first, then in the
 * table of runs sharing one delta; found in neither, it is written back as it was. Capital sigma
 * bypasses both tables, since its result depends on the letters around it.
 */
#include "text/lower.h"

#include "text/utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

struct LowerRun {
    char32_t first, last;
    int32_t delta;
    // Distance between mapped code points: with stride 2, every second one from first on takes the
    // delta and those between keep their value. It must not be zero, as it is used as a divisor.
    uint8_t stride;
};

struct LowerMulti {
    char32_t cp;
    uint8_t count;
    char32_t to[3];
};

struct CodeRange {
    char32_t first, last;
};

#include "text/lower_table.inc"

constexpr char32_t k_capital_sigma = 0x03A3;
constexpr char32_t k_small_sigma = 0x03C3;
constexpr char32_t k_final_sigma = 0x03C2;

template <size_t N>
bool in_ranges(const CodeRange (&ranges)[N], char32_t cp)
{
    // Finds the first range that starts after cp, so only the one before it can hold cp. This
    // needs ranges sorted by first and not overlapping.
    auto it = std::upper_bound(std::begin(ranges), std::end(ranges), cp,
                               [](char32_t c, const CodeRange& r) { return c < r.first; });
    return it != std::begin(ranges) && cp <= std::prev(it)->last;
}

bool is_cased(char32_t cp) { return in_ranges(k_cased, cp); }
bool is_case_ignorable(char32_t cp) { return in_ranges(k_case_ignorable, cp); }

// Final_Sigma: a cased letter before the sigma and none after it, skipping
// case-ignorable characters on both sides. A malformed byte ends the search.
bool is_final_sigma(std::string_view text, size_t at, size_t len)
{
    char32_t cp = 0;
    bool cased_before = false;
    for (size_t pos = at; pos > 0;) {
        const size_t n = utf8_decode_before(text, pos, cp);
        if (n == 0)
            break;
        if (!is_case_ignorable(cp)) {
            cased_before = is_cased(cp);
            break;
        }
        pos -= n;
    }
    // A sigma with no cased letter before it, such as one standing alone, takes the ordinary small
    // form whatever follows.
    if (!cased_before)
        return false;
    for (size_t pos = at + len; pos < text.size();) {
        const size_t n = utf8_decode(text, pos, cp);
        if (n == 0)
            return true;
        if (!is_case_ignorable(cp))
            return !is_cased(cp);
        pos += n;
    }
    return true;
}

void lower_code_point(char32_t cp, std::string& out)
{
    auto multi = std::lower_bound(std::begin(k_lower_multi), std::end(k_lower_multi), cp,
                                  [](const LowerMulti& m, char32_t c) { return m.cp < c; });
    if (multi != std::end(k_lower_multi) && multi->cp == cp) {
        for (uint8_t k = 0; k < multi->count; ++k)
            utf8_append(out, multi->to[k]);
        return;
    }
    auto run = std::upper_bound(std::begin(k_lower_runs), std::end(k_lower_runs), cp,
                                [](char32_t c, const LowerRun& r) { return c < r.first; });
    if (run != std::begin(k_lower_runs)) {
        --run;
        // In a run with first 0x100, stride 2 and delta 1, 0x102 becomes 0x103, while 0x101 leaves
        // a remainder of 1 and stays.
        if (cp <= run->last && (cp - run->first) % run->stride == 0)
            cp = static_cast<char32_t>(static_cast<int32_t>(cp) + run->delta);
    }
    utf8_append(out, cp);
}

}  // namespace

void utf8_lower(std::string_view text, std::string& out)
{
    // Names are mostly ASCII: lower in place until the first other byte.
    out.assign(text);
    size_t i = 0;
    for (; i < out.size(); ++i) {
        const char c = out[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            break;
        if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c + ('a' - 'A'));
    }
    if (i == out.size())
        return;

    // Mapped text may differ in byte length, so the rest is rebuilt from text; text must therefore
    // not point into out.
    out.resize(i);
    while (i < text.size()) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t n = utf8_decode(text, i, cp);
        if (n == 0) {
            out += c;
            ++i;
            continue;
        }
        if (cp == k_capital_sigma)
            utf8_append(out, is_final_sigma(text, i, n) ? k_final_sigma : k_small_sigma);
        else
            lower_code_point(cp, out);
        i += n;
    }
}

std::string utf8_lower(std::string_view text)
{
    std::string out;
    utf8_lower(text, out);
    return out;
}
