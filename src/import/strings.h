// Small text helpers the importer's parsers and walkers share. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

char ascii_lower(char c);
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view head);
bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view tail);

// Without blanks and tabs at both ends (and a CR at the end: a line of a CR LF file).
std::string_view trim_blanks(std::string_view s);

// Each byte other than ASCII letters, digits and those in `plain` written as
// `escape` and two upper-case hex digits (so "%" gives URL escapes).
std::string escape_bytes(std::string_view s, std::string_view plain, char escape);

// One or more ASCII digits and nothing else.
bool all_digits(std::string_view s);

// The non-empty parts of a list such as PATH or $XDG_CURRENT_DESKTOP.
std::vector<std::string> split_nonempty(std::string_view list, char separator);

// The last path component (after '/' or '\'), without `extension` when it ends in it.
std::string file_stem(std::string_view path, std::string_view extension);

// C:\..., \\server\..., or %VARIABLE%\...: a path written for Windows, which
// cannot be looked at on another system.
bool looks_like_windows_path(std::string_view path);
