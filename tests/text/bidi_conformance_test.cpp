// The bidi algorithm against the Unicode conformance files (Debian's
// unicode-data): every line's levels and visual order.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "text/bidi.h"

namespace {

// Runs the bidi code over two Unicode test files, one giving character classes and the other real
// characters. Each data line is split into fields, passed to bidi_levels and then
// bidi_visual_order, and the results are written out in the files' own notation so they compare as
// strings. Mismatches are gathered in Failures, so one bad line does not end the run, whereas a
// line with the wrong number of fields does.
std::vector<std::string> split(const std::string& s, char by)
{
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, by))
        parts.push_back(part);
    // getline yields nothing after a final separator, so "a;b;" would give two parts instead of
    // three. A line whose last field, the visual order, is empty must still count as five fields.
    if (!s.empty() && s.back() == by)
        parts.emplace_back();
    return parts;
}

std::vector<std::string> words(const std::string& s)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Levels as the files write them: x for a removed character.
std::string levels_text(const std::vector<uint8_t>& levels)
{
    // The removed marker is tested before the number is printed, so levels 0, removed, 1 become "0
    // x 1". to_string widens the byte to an int and prints a number, not a character.
    std::string out;
    for (uint8_t l : levels)
        out += (out.empty() ? "" : " ") + (l == bidi_removed ? std::string("x") : std::to_string(l));
    return out;
}

std::string order_text(const std::vector<size_t>& order)
{
    std::string out;
    for (size_t i : order)
        out += (out.empty() ? "" : " ") + std::to_string(i);
    return out;
}

// Reduces tabs, repeated blanks and blanks at either end to single spaces between words, the form
// levels_text and order_text produce, so spacing in the files cannot cause a mismatch.
std::string normalised(const std::string& s)
{
    std::string out;
    for (const std::string& w : words(s))
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// Every failure named, so a run shows what broke; the count decides.
struct Failures {
    // lines counts the cases tried, not lines of the file: in the class test one line can add up
    // to three, one per direction.
    size_t count = 0, lines = 0;
    std::string shown;
    void add(size_t line, const std::string& what)
    {
        // The count goes on past 20, but the text stops there to keep the report readable.
        if (++count <= 20)
            shown += "line " + std::to_string(line) + ": " + what + "\n";
    }
};

std::ifstream open_ucd(const char* name)
{
    std::ifstream in(std::string(ZYL_UCD_DIR) + "/" + name);
    // An ASSERT cannot be used in a function that returns a value. After a failure here the caller
    // reads no lines, and its check for more than 0 cases fails too.
    EXPECT_TRUE(in.good()) << ZYL_UCD_DIR << "/" << name << " cannot be read (Debian: unicode-data)";
    return in;
}

TEST(BidiConformance, BidiTestClassesLevelsAndOrder)
{
    const std::map<std::string, BidiClass> names{
        {"L", BidiClass::L},     {"R", BidiClass::R},     {"AL", BidiClass::AL},   {"EN", BidiClass::EN},
        {"ES", BidiClass::ES},   {"ET", BidiClass::ET},   {"AN", BidiClass::AN},   {"CS", BidiClass::CS},
        {"NSM", BidiClass::NSM}, {"BN", BidiClass::BN},   {"B", BidiClass::B},     {"S", BidiClass::S},
        {"WS", BidiClass::WS},   {"ON", BidiClass::ON},   {"LRE", BidiClass::LRE}, {"LRO", BidiClass::LRO},
        {"RLE", BidiClass::RLE}, {"RLO", BidiClass::RLO}, {"PDF", BidiClass::PDF}, {"LRI", BidiClass::LRI},
        {"RLI", BidiClass::RLI}, {"FSI", BidiClass::FSI}, {"PDI", BidiClass::PDI}};
    std::ifstream in = open_ucd("BidiTest.txt");
    Failures failures;
    std::string line, levels, reorder;
    size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The expected levels and order apply to the data lines that follow until another such
        // line replaces them. The 8 and 9 skipped are the lengths of the two prefixes.
        if (line.rfind("@Levels:", 0) == 0) {
            levels = normalised(line.substr(8));
            continue;
        }
        if (line.rfind("@Reorder:", 0) == 0) {
            reorder = normalised(line.substr(9));
            continue;
        }
        if (line.empty() || line[0] == '#' || line[0] == '@')
            continue;
        const std::vector<std::string> fields = split(line, ';');
        ASSERT_EQ(fields.size(), 2u) << "line " << number;
        std::vector<BidiClass> classes;
        // at throws for a class name missing from the table, so an unknown class fails the test
        // instead of being taken for another.
        for (const std::string& w : words(fields[0]))
            classes.push_back(names.at(w));
        const int sets = std::stoi(fields[1]);
        // The second field is a set of bits naming the paragraph directions the line applies to: 3
        // means automatic and left to right, 7 means all three.
        const std::pair<int, BidiDirection> directions[] = {
            {1, BidiDirection::Auto}, {2, BidiDirection::LeftToRight}, {4, BidiDirection::RightToLeft}};
        for (const auto& [bit, direction] : directions) {
            if (!(sets & bit))
                continue;
            ++failures.lines;
            const BidiLevels got = bidi_levels(classes, direction);
            const std::string got_levels = levels_text(got.levels);
            const std::string got_order = order_text(bidi_visual_order(got.levels));
            if (got_levels != levels || got_order != reorder)
                failures.add(number, "[" + fields[0] + "] direction " + std::to_string(bit) + ": levels " +
                                         got_levels + " order " + got_order + ", want " + levels + " / " + reorder);
        }
    }
    EXPECT_GT(failures.lines, 0u);
    EXPECT_EQ(failures.count, 0u) << failures.shown;
}

TEST(BidiConformance, BidiCharacterTestLevelsAndOrder)
{
    std::ifstream in = open_ucd("BidiCharacterTest.txt");
    Failures failures;
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = split(line, ';');
        ASSERT_EQ(fields.size(), 5u) << "line " << number;
        std::u32string text;
        for (const std::string& w : words(fields[0]))
            text += static_cast<char32_t>(std::stoul(w, nullptr, 16));
        // These are plain numbers, unlike the bits in the other file: 1 is right to left here but
        // automatic there. Anything other than 0 and 1 is taken as automatic.
        const BidiDirection direction = fields[1] == "0"   ? BidiDirection::LeftToRight
                                        : fields[1] == "1" ? BidiDirection::RightToLeft
                                                           : BidiDirection::Auto;
        ++failures.lines;
        // This overload gets the characters themselves, so finding their classes is tested along
        // with the algorithm.
        const BidiLevels got = bidi_levels(text, direction);
        const std::string got_levels = levels_text(got.levels);
        const std::string got_order = order_text(bidi_visual_order(got.levels));
        // The paragraph level is compared as well, which shows whether automatic direction settled
        // on the right one.
        if (std::to_string(got.paragraph) != normalised(fields[2]) || got_levels != normalised(fields[3])
            || got_order != normalised(fields[4]))
            failures.add(number, fields[0] + ": paragraph " + std::to_string(got.paragraph) + " levels " +
                                     got_levels + " order " + got_order);
    }
    // Without this, an empty or unreadable file would pass with no failures.
    EXPECT_GT(failures.lines, 0u);
    EXPECT_EQ(failures.count, 0u) << failures.shown;
}

}  // namespace
