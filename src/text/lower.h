// Unicode lower-casing of UTF-8 text, the same on every system: no locale, no
// ICU. The full mapping is used, so one code point may become several
// (U+0130 -> "i" U+0307), and a capital sigma at the end of a word becomes the
// final sigma U+03C2. Language-specific rules (Turkish, Lithuanian) do not apply.
// Bytes that are not valid UTF-8 pass through unchanged.
#pragma once

#include <string>
#include <string_view>

std::string utf8_lower(std::string_view text);

// The same into out, replacing its content, so a loop can reuse one buffer.
void utf8_lower(std::string_view text, std::string& out);
