// The answers of platform_font_faces as bytes, for a process of ours that
// asks the font service on the launcher's behalf (fonts_posix.cpp): the same
// program on the same machine writes them, so numbers are in its own order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts.h"

// A question and its answer, appended to `out`.
void encode_font_answer(const FontQuery& query, const FontFaces& faces, std::string& out);

// The questions and answers filling all of `bytes`, in order; false, with
// both empty, for anything else (a writer that ended midway, a choice
// naming no face).
bool decode_font_answers(std::string_view bytes, std::vector<FontQuery>& queries, std::vector<FontFaces>& answers);
