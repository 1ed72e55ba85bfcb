// The font service's answers as a child process of ours writes them: read
// back as written, and an answer cut short or naming no face is refused.
#include "platform/font_faces_wire.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The sizes are compared first, so b.faces[i] stays in range below. The order of the faces counts
// too, because choices name faces by their position.
bool same(const FontFaces& a, const FontFaces& b)
{
    if (a.faces.size() != b.faces.size() || a.choices != b.choices)
        return false;
    for (size_t i = 0; i < a.faces.size(); ++i)
        if (a.faces[i].path != b.faces[i].path || a.faces[i].index != b.faces[i].index
            || a.faces[i].embolden != b.faces[i].embolden)
            return false;
    return true;
}

const FontQuery bold_query{U"Ab\u0416\u4E2D\U0001F600", true};
// One choice list for each of the five characters of bold_query, empty lists included. The paths
// hold a space, non-ASCII bytes and a zero byte; the explicit length 8 keeps "name", which would
// be lost if the string ended at the zero.
const FontFaces bold_answer{{{"/usr/share/fonts/a b/Noto\xC3\xA9.ttc", 3, false}, {std::string("odd\0name", 8), 0, true}},
                            {{0}, {0, 1}, {}, {1}, {}}};
const FontQuery regular_query{U"", false};
const FontFaces regular_answer{};

std::string both()
{
    // encode_font_answer appends, so the two answers stand back to back in one buffer.
    std::string bytes;
    encode_font_answer(bold_query, bold_answer, bytes);
    encode_font_answer(regular_query, regular_answer, bytes);
    return bytes;
}

TEST(FontAnswers, WhatIsWrittenIsReadBack)
{
    std::vector<FontQuery> queries;
    std::vector<FontFaces> answers;
    ASSERT_TRUE(decode_font_answers(both(), queries, answers));
    ASSERT_EQ(queries.size(), 2u);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(queries[0].chars, bold_query.chars);
    EXPECT_TRUE(queries[0].bold);
    EXPECT_TRUE(same(answers[0], bold_answer));
    EXPECT_EQ(queries[1].chars, regular_query.chars);
    EXPECT_FALSE(queries[1].bold);
    EXPECT_TRUE(same(answers[1], regular_answer));
}

// A writer that ended midway leaves whole answers only where one ends.
TEST(FontAnswers, AnAnswerCutShortIsRefusedWhole)
{
    const std::string bytes = both();
    std::string first;
    encode_font_answer(bold_query, bold_answer, first);
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        // Both vectors start with a stale entry: empty after a refusal, or one query after a
        // success, shows that the decoder replaces what was there.
        std::vector<FontQuery> queries{regular_query};
        std::vector<FontFaces> answers{bold_answer};
        const bool read = decode_font_answers(std::string_view(bytes).substr(0, cut), queries, answers);
        if (cut == first.size()) {
            EXPECT_TRUE(read);
            EXPECT_EQ(queries.size(), 1u);
        } else {
            EXPECT_FALSE(read) << "cut at " << cut;
            EXPECT_TRUE(queries.empty() && answers.empty()) << "cut at " << cut;
        }
    }
}

TEST(FontAnswers, WordsOutOfRangeAreRefused)
{
    auto word_at = [](std::string bytes, size_t at, uint32_t value) {
        // Copied bytewise because the words after the one-byte path start at offsets that are not
        // multiples of four, such as 25 and 37.
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    std::string one;
    encode_font_answer(FontQuery{U"a", false}, FontFaces{{{"f", 0, false}}, {{0}}}, one);
    // bold, 1 char, 'a', 1 face, path length 1, "f", index, embolden, 1 choice list, 1 choice, face 0
    const size_t embolden_at = 4 * 6 + 1, choice_at = embolden_at + 12;
    // Six words and the path's byte come before embolden: 4 * 6 + 1 = 25. Embolden and two counts
    // take 12 more, so the choice is at 37 and the whole is 41 bytes. If the layout changes, this
    // stops the test before word_at overwrites the wrong field.
    ASSERT_EQ(one.size(), choice_at + 4);
    // Each case spoils one thing in an otherwise valid answer, so the refusal is due to that
    // alone. Face 1 is the first index out of range, as the answer has only face 0.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"bold neither 0 nor 1", word_at(one, 0, 2)},
        {"more characters than bytes", word_at(one, 4, 0xFFFFFFFF)},
        {"more faces than bytes", word_at(one, 12, 0x40000000)},
        {"a path longer than the bytes", word_at(one, 16, 1000)},
        {"embolden neither 0 nor 1", word_at(one, embolden_at, 7)},
        {"a choice naming no face", word_at(one, choice_at, 1)},
        {"bytes beyond a whole answer", one + "xyz"},
    };
    for (const auto& c : cases) {
        std::vector<FontQuery> queries;
        std::vector<FontFaces> answers;
        EXPECT_FALSE(decode_font_answers(c.bytes, queries, answers)) << c.what;
        // With "xyz" appended the first answer is whole, yet it must be discarded as well.
        EXPECT_TRUE(queries.empty() && answers.empty()) << c.what;
    }
}

}  // namespace
