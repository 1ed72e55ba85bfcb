#include "launcher/command_line.h"

#include <cstdint>

namespace {

// Decodes one UTF-8 sequence at text[i]. Returns its length, 0 when invalid
// (overlong forms, surrogates and values past U+10FFFF are invalid).
size_t decode_utf8(std::string_view text, size_t i, char32_t& cp)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    size_t len;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > text.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// The Unicode White_Space property.
bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of the first ".exe" with letter case ignored, from `from` on.
size_t find_exe(std::string_view text, size_t from = 0)
{
    static constexpr std::string_view exe = ".exe";
    for (size_t i = from; i + exe.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < exe.size() && ascii_lower(text[i + k]) == exe[k])
            ++k;
        if (k == exe.size())
            return i;
    }
    return std::string_view::npos;
}

bool ends_with_exe(std::string_view text)
{
    return text.size() >= 4 && find_exe(text, text.size() - 4) != std::string_view::npos;
}

bool names_program_file(std::string_view command)
{
    if (ends_with_exe(command))
        return true;
    for (size_t at = find_exe(command); at != std::string_view::npos; at = find_exe(command, at + 1)) {
        if (at + 4 < command.size() && command[at + 4] == ' ')
            return true;
    }
    return false;
}

} // namespace

std::string trim_white_space(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size()) {
        char32_t cp;
        size_t len = decode_utf8(text, begin, cp);
        if (len == 0 || !is_white_space(cp))
            break;
        begin += len;
    }
    size_t end = text.size();
    while (end > begin) {
        // Step back to the lead byte of the last sequence (at most 3 continuation bytes).
        size_t lead = end - 1;
        while (lead > begin && end - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
            --lead;
        char32_t cp;
        size_t len = decode_utf8(text, lead, cp);
        if (len == 0 || lead + len != end || !is_white_space(cp))
            break;
        end = lead;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string replace_space_placeholder(std::string_view text)
{
    static constexpr std::string_view placeholder = "%space%";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    for (size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, i)) {
        out.append(text.substr(i, at - i));
        out += ' ';
        i = at + placeholder.size();
    }
    out.append(text.substr(i));
    return out;
}

std::vector<std::string> split_arguments(std::string_view text)
{
    std::vector<std::string> args;
    std::string current;
    bool in_quotes = false;
    for (char c : text) {
        if (c == '"') {
            in_quotes = !in_quotes;
        } else if (c == ' ' && !in_quotes) {
            if (!current.empty())
                args.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        args.push_back(std::move(current));
    return args;
}

CommandSplit split_command(std::string_view command)
{
    std::string text = replace_space_placeholder(trim_white_space(command));
    CommandSplit split;
    if (!names_program_file(text)) {
        split.via_interpreter = true;
        split.program = "cmd";
        split.args = {"/C", std::move(text)};
        return split;
    }
    size_t at = find_exe(text);
    split.program = text.substr(0, at) + ".exe";
    split.args = split_arguments(trim_white_space(std::string_view(text).substr(at + 4)));
    return split;
}

std::string quote_argument(std::string_view arg)
{
    bool quote = arg.empty() || arg.find_first_of(" \t") != std::string_view::npos;
    std::string out;
    out.reserve(arg.size() + 2);
    if (quote)
        out += '"';
    size_t backslashes = 0;  // a run not yet written: its count depends on what follows
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(2 * backslashes + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        out += c;
        backslashes = 0;
    }
    if (quote) {
        out.append(2 * backslashes, '\\');
        out += '"';
    } else {
        out.append(backslashes, '\\');
    }
    return out;
}

std::string build_command_line(std::string_view program, const std::vector<std::string>& args)
{
    std::string line = "\"";
    line += program;
    line += '"';
    for (const std::string& arg : args) {
        line += ' ';
        line += quote_argument(arg);
    }
    return line;
}

std::optional<std::string> find_program(std::string_view text, const ProgramLookup& lookup)
{
    const bool windows = lookup.windows_rules;
    const bool has_dir = text.find_first_of(windows ? "\\/" : "/") != std::string_view::npos;
    if (has_dir) {
        if (!windows || ends_with_exe(text))
            return std::string(text);
        std::string with_exe = std::string(text) + ".exe";
        if (lookup.is_candidate(with_exe))
            return with_exe;
        return std::string(text);
    }
    std::string name(text);
    if (windows && name.find('.') == std::string::npos)
        name += ".exe";
    for (const std::string& dir : lookup.dirs) {
        if (dir.empty())
            continue;
        std::string candidate = dir;
        char last = candidate.back();
        if (!(last == '/' || (windows && last == '\\')))
            candidate += windows ? '\\' : '/';
        candidate += name;
        if (lookup.is_candidate(candidate))
            return candidate;
    }
    return std::nullopt;
}
