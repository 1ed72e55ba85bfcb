// Faces asked ahead by a child process: the same answers fontconfig gives
// here, and fontconfig never loaded into this process for them. Needs the
// test fonts (scripts/deps.sh test).
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/single_threaded.h>

#include <thread>

namespace {

void expect_same(const FontFaces& a, const FontFaces& b)
{
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (size_t i = 0; i < a.faces.size(); ++i) {
        EXPECT_EQ(a.faces[i].path, b.faces[i].path);
        EXPECT_EQ(a.faces[i].index, b.faces[i].index);
        EXPECT_EQ(a.faces[i].embolden, b.faces[i].embolden);
    }
    EXPECT_EQ(a.choices, b.choices);
}

bool fontconfig_loaded()
{
    void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (library)
        dlclose(library);
    return library != nullptr;
}

// Latin, Cyrillic, Arabic, Han and a pictograph: several faces each.
const std::vector<FontQuery> queries{{U" Ab\u0416\u0628\u4E2D\U0001F600", true},
                                     {U" Ab\u0416\u0628\u4E2D\U0001F600\u00E9", false}};

// Runs first: the process has had no other thread yet (each test runs in a
// process of its own under CTest).
TEST(FontsAhead, TheChildAnswersAsFontconfigDoesHere)
{
    ASSERT_TRUE(__libc_single_threaded) << "run this test on its own: another thread was started before it";
    int asked = 0;
    ASSERT_TRUE(platform_font_faces_ahead([&] {
        ++asked;
        return queries;
    }));
    EXPECT_EQ(asked, 0) << "the questions are made in the child";
    // Asked in the other order than made: each answer goes to its own question.
    const FontFaces regular = platform_font_faces(queries[1].chars, false);
    const FontFaces bold = platform_font_faces(queries[0].chars, true);
    EXPECT_FALSE(fontconfig_loaded());
    ASSERT_FALSE(regular.faces.empty()) << "no fonts: install the test fonts (scripts/deps.sh test)";
    ASSERT_EQ(regular.choices.size(), queries[1].chars.size());
    EXPECT_FALSE(regular.choices[5].empty()) << "a face for Han";

    // Each answer is taken once: asked again, fontconfig answers here.
    const FontFaces regular_here = platform_font_faces(queries[1].chars, false);
    EXPECT_TRUE(fontconfig_loaded());
    const FontFaces bold_here = platform_font_faces(queries[0].chars, true);
    platform_font_faces_done();
    expect_same(regular, regular_here);
    expect_same(bold, bold_here);
}

TEST(FontsAhead, NotOnceTheProcessHasHadAnotherThread)
{
    std::thread([] {}).join();
    bool asked = false;
    EXPECT_FALSE(platform_font_faces_ahead([&] {
        asked = true;
        return queries;
    }));
    EXPECT_FALSE(asked);
    EXPECT_FALSE(platform_font_faces(queries[0].chars, true).faces.empty());
    platform_font_faces_done();
}

}  // namespace
