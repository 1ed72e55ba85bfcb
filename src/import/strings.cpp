/*
 * Compares, trims, splits and escapes text byte by byte, without regard to the locale. The
 * whole-text and ending comparisons both rest on starts_with_ignoring_ascii_case, which folds only
 * A to Z; bytes of UTF-8 sequences must match exactly.
 */
#include "import/strings.h"

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && starts_with_ignoring_ascii_case(a, b);
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view head)
{
    if (text.size() < head.size())
        return false;
    for (size_t k = 0; k < head.size(); ++k)
        if (ascii_lower(text[k]) != ascii_lower(head[k]))
            return false;
    return true;
}

bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view tail)
{
    // The size test must come first: the subtraction would wrap around for a tail longer than the
    // text.
    return text.size() >= tail.size() && starts_with_ignoring_ascii_case(text.substr(text.size() - tail.size()), tail);
}

std::string_view trim_blanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string escape_bytes(std::string_view s, std::string_view plain, char escape)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            plain.find(c) != std::string_view::npos) {
            out += c;
        } else {
            // Plain char may be signed, and a byte such as 0xE9 would then give a negative index
            // into hex. As unsigned it splits into 14 and 9, written "E9".
            const auto b = static_cast<unsigned char>(c);
            out += escape;
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

bool all_digits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::vector<std::string> split_nonempty(std::string_view list, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // With ':' the list "a::b" gives "a" and "b": the second separator is found at its own start,
    // so that part is empty and dropped. An empty list makes one pass and adds nothing.
    while (start <= list.size()) {
        size_t end = list.find(separator, start);
        if (end == std::string_view::npos)
            end = list.size();
        if (end > start)
            parts.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string file_stem(std::string_view path, std::string_view extension)
{
    const size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // An empty extension matches every name and removes nothing, which is how a caller gets the
    // whole last component.
    if (ends_with_ignoring_ascii_case(name, extension))
        name.remove_suffix(extension.size());
    return std::string(name);
}

bool looks_like_windows_path(std::string_view p)
{
    const bool drive = p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) &&
                       p[1] == ':' && (p[2] == '\\' || p[2] == '/');
    return drive || p.starts_with("\\\\") || p.starts_with("%");
}
