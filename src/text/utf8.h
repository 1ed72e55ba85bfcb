// UTF-8, the one encoding of text inside the launcher: one validating decoder
// and one encoder, used by the reader, the lists, the launcher and the fonts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Length of the well-formed UTF-8 sequence at text[i] (i < text.size()) and
// its code point; 0 when the bytes there are not one: overlong forms,
// surrogates, values past U+10FFFF, stray or missing continuation bytes.
size_t utf8_decode(std::string_view text, size_t i, char32_t& cp);

// The same for the sequence that ends just before text[end] (end > 0).
size_t utf8_decode_before(std::string_view text, size_t end, char32_t& cp);

// Appends the encoding of one code point (at most U+10FFFF).
void utf8_append(std::string& out, char32_t cp);

// True when the whole text is well-formed UTF-8.
bool utf8_valid(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t cp);
