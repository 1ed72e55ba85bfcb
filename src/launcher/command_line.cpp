/*
 * Turns one configured command line into something that can be started. split_command trims the
 * text, fills in blanks for placeholders, and then either cuts it after the first word ending in
 * ".exe" or leaves it whole for the interpreter. find_program separately resolves a program text
 * to a file, using only the directories and the test passed in through ProgramLookup.
 */
#include "launcher/command_line.h"

#include "text/utf8.h"

namespace {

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
    // The size test comes first because size() - 4 would wrap around on a shorter text. Starting
    // four from the end leaves just one position to match.
    return text.size() >= 4 && find_exe(text, text.size() - 4) != std::string_view::npos;
}

// Position of the first ".exe" that ends a word (a blank or the end follows).
size_t find_program_end(std::string_view command)
{
    // In "C:\my.exes\run.exe -x" the first ".exe" is followed by 's' and passed over; the second
    // ends the program. A quote after ".exe" does not end a word, so a quoted program path finds
    // no end here.
    for (size_t at = find_exe(command); at != std::string_view::npos; at = find_exe(command, at + 1)) {
        if (at + 4 == command.size() || command[at + 4] == ' ')
            return at;
    }
    return std::string_view::npos;
}

} // namespace

std::string trim_white_space(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size()) {
        char32_t cp;
        const size_t len = utf8_decode(text, begin, cp);
        // A length of 0 means no valid character could be decoded, which stops the trimming and
        // keeps those bytes.
        if (len == 0 || !is_white_space(cp))
            break;
        begin += len;
    }
    size_t end = text.size();
    while (end > begin) {
        char32_t cp;
        // Decoding backwards sees only the text from `begin` on, so it cannot reach into what was
        // already trimmed.
        const size_t len = utf8_decode_before(text.substr(begin), end - begin, cp);
        if (len == 0 || !is_white_space(cp))
            break;
        end -= len;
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
        // The search resumes after the placeholder, so matches cannot share a '%': "%space%space%"
        // becomes a blank followed by "space%".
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
            // A quote only switches the mode and does not end an argument: --dir="a b" c gives
            // "--dir=a b" and "c". An unclosed quote runs to the end of the text, and a backslash
            // does not escape one.
            in_quotes = !in_quotes;
        } else if (c == ' ' && !in_quotes) {
            if (!current.empty())
                args.push_back(std::move(current));
            // Puts the moved-from string back into a known empty state.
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
    // Placeholders are replaced before the program's end is looked for, so the blanks they leave
    // separate words: "a.exe%space%-x" gives program "a.exe" and argument "-x".
    std::string text = replace_space_placeholder(trim_white_space(command));
    CommandSplit split;
    const size_t at = find_program_end(text);
    if (at == std::string::npos) {
        split.via_interpreter = true;
        split.command = std::move(text);
        return split;
    }
    split.program = text.substr(0, at) + ".exe";
    split.args = split_arguments(trim_white_space(std::string_view(text).substr(at + 4)));
    return split;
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
        // The text is returned although no candidate was confirmed, which leaves the failure to
        // whoever tries to start it.
        return std::string(text);
    }
    std::string name(text);
    // Any '.' suppresses the extension: "tool" is looked for as "tool.exe", but "tool.v2" stays as
    // it is.
    if (windows && name.find('.') == std::string::npos)
        name += ".exe";
    for (const std::string& dir : lookup.dirs) {
        if (dir.empty())
            continue;
        std::string candidate = dir;
        char last = candidate.back();
        // A separator is added only when the directory lacks one, so "C:\bin" and "C:\bin\" give
        // the same candidate.
        if (!(last == '/' || (windows && last == '\\')))
            candidate += windows ? '\\' : '/';
        candidate += name;
        if (lookup.is_candidate(candidate))
            return candidate;
    }
    return std::nullopt;
}
