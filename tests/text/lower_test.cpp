// Lower-casing checked against results worked out by hand from the Unicode
// tables, one case per kind of mapping the tables hold.
#include <gtest/gtest.h>

#include <string>

#include "text/lower.h"

namespace {

struct LowerCase {
    const char* what;
    std::string input;
    std::string expected;
};

const LowerCase k_cases[] = {
    {"empty", "", ""},
    {"ascii", "Code Editor 2.0!", "code editor 2.0!"},
    {"latin-1 range", "ÄRGER Ölé", "ärger ölé"},
    {"ascii before and after non-ascii", "ABC Ä DEF", "abc ä def"},
    {"alternating pairs", "ĀāĂ", "āāă"},
    {"title case digraph", "ǅ", "ǆ"},
    {"capital sharp s, small sharp s kept", "ẞß", "ßß"},
    {"kelvin sign", "\u212A", "k"},
    {"cherokee, far delta", "\u13A0", "\uAB70"},
    {"four-byte deseret", "\U00010400", "\U00010428"},
    {"uncased text kept", "日本語 123 ー", "日本語 123 ー"},
    // U+0130 lowers to two code points; the Turkish rule (to plain i) does not apply.
    {"dotted capital I", "İSTANBUL", "i\u0307stanbul"},
    {"dotless small i kept, capital I plain", "ıI", "ıi"},
    // Final sigma: a cased letter before, none after (case-ignorables skipped).
    {"word-final sigma", "ΟΔΟΣ", "οδος"},
    {"sigma alone", "Σ", "σ"},
    {"sigma mid-word", "ΟΔΟΣΤΡΩΜΑ", "οδοστρωμα"},
    {"first and last sigma", "ΣΑΣ", "σας"},
    {"two words", "ΟΔΟΣ ΤΕΣΤ", "οδος τεστ"},
    {"ignorable before sigma skipped", "Α'Σ", "α'ς"},
    {"ignorable after sigma skipped", "ΑΣ'Β", "ασ'β"},
    {"combining mark after sigma skipped", "ΑΣ\u0301", "ας\u0301"},
    {"digit before sigma is not cased", "1Σ", "1σ"},
    {"digit after sigma ends the word", "ΑΣ1", "ας1"},
    {"latin letter before counts as cased", "AΣ", "aς"},
    // Malformed bytes pass through and nothing is read past them.
    {"stray byte", "A\xFF" "B", "a\xFF" "b"},
    {"truncated sequence", "Ä\xC3", "ä\xC3"},
    {"overlong slash", "\xC0\xAFZ", "\xC0\xAFz"},
    {"encoded surrogate", "\xED\xA0\x80Z", "\xED\xA0\x80z"},
    {"above U+10FFFF", "\xF4\x90\x80\x80Z", "\xF4\x90\x80\x80z"},
    {"lone continuation byte", "\x80Σ", "\x80σ"},
    {"malformed byte after sigma", "ΑΣ\xFF", "ας\xFF"},
    {"malformed byte before sigma", "Α\xFFΣ", "α\xFFσ"},
};

TEST(Utf8Lower, MatchesHandCheckedResults)
{
    for (const LowerCase& c : k_cases)
        EXPECT_EQ(utf8_lower(c.input), c.expected) << c.what;
}

TEST(Utf8Lower, BufferFormReplacesPreviousContent)
{
    std::string out = "left over from an earlier, longer name";
    for (const LowerCase& c : k_cases) {
        utf8_lower(c.input, out);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

}  // namespace
